#pragma once
// Typing rules of the editors' single-line boxes. The parameter file holds code page 1252
// on disk, so a box accepts only characters that code page holds, whether typed or pasted.

class QLineEdit;

// Mixed-case text of at most maxLength characters, code page 1252 only.
void SetTextBoxRules(QLineEdit* box, int maxLength);
// The same for a directory path, and the letters a to z become A to Z as they are typed.
void SetDirBoxRules(QLineEdit* box, int maxLength);
