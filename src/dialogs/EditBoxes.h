#pragma once
// Typing rules of the editors' single-line boxes. The parameter file holds code page 1252
// on disk and one entry a line, so what is typed or pasted into a box must be code page
// 1252 text without control characters; an entry that holds anything else is refused
// whole. Text the program puts into a box (SetBoxText) is kept exactly as it is given.

#include <QString>

class QLineEdit;

// Mixed-case text of at most maxLength characters.
void SetTextBoxRules(QLineEdit* box, int maxLength);
// The same for a directory path, and the letters a to z typed or pasted become A to Z.
void SetDirBoxRules(QLineEdit* box, int maxLength);

// Puts a text the program holds (a stored or a picked directory, a listed name) into a
// box with these rules: nothing of it is changed, not even its letter case.
void SetBoxText(QLineEdit* box, const QString& text);
