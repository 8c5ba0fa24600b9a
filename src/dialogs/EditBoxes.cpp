#include "dialogs/EditBoxes.h"

#include "shell/Cp1252.h"
#include "shell/Texts.h"

#include <QLineEdit>
#include <QValidator>

namespace {

// Refuses any text that code page 1252 cannot hold; optionally upper-cases a to z first,
// so that typed and pasted letters both reach the box in upper case.
class Cp1252Validator : public QValidator {
public:
    Cp1252Validator(bool upperCase, QObject* parent) : QValidator(parent), UpperCase(upperCase) {}

    State validate(QString& input, int& /*pos*/) const override {
        if (UpperCase)
            input = UpperAZ(input);
        return IsCp1252Text(input) ? Acceptable : Invalid;
    }

    void fixup(QString& input) const override {
        if (UpperCase)
            input = UpperAZ(input);
    }

private:
    bool UpperCase;
};

void SetBoxRules(QLineEdit* box, int maxLength, bool upperCase) {
    box->setMaxLength(maxLength);
    box->setValidator(new Cp1252Validator(upperCase, box));
}

} // namespace

void SetTextBoxRules(QLineEdit* box, int maxLength) {
    SetBoxRules(box, maxLength, false);
}

void SetDirBoxRules(QLineEdit* box, int maxLength) {
    SetBoxRules(box, maxLength, true);
}
