// The typing rules of the editors' single-line boxes, applied to what each edit inserts.
#include "dialogs/EditBoxes.h"

#include "base/Cp1252.h"
#include "base/Texts.h"

#include <QLineEdit>
#include <QValidator>

#include <algorithm>
#include <utility>

namespace {

bool HoldsControlCharacter(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

// Checks what an edit inserts (typed or pasted) against the text the box held before it:
// an insertion with a character the file cannot hold, or a control character, is
// refused; in a directory box its letters a to z become upper case. The rest of the
// text, which the program may have put there in any case, is left alone.
class BoxValidator : public QValidator {
public:
    BoxValidator(bool upperCase, QLineEdit* box) : QValidator(box), UpperCase(upperCase) {
        connect(box, &QLineEdit::textChanged, this, [this](const QString& text) { Previous = text; });
    }

    // While set, the next texts are the program's own and are kept as they are.
    bool Keeping = false;

    State validate(QString& input, int& pos) const override {
        if (Keeping)
            return Acceptable;
        const auto [start, end] = Inserted(input, pos);
        const QString inserted = input.mid(start, end - start);
        if (!IsCp1252Text(inserted) || HoldsControlCharacter(inserted))
            return Invalid;
        if (UpperCase)
            input.replace(start, end - start, UpperAZ(inserted));
        return Acceptable;
    }

private:
    // The part [start, end) of input that the edit inserted. It ends at the cursor, and
    // what follows the cursor followed it before; when the text does not read so,
    // everything from the first change on counts as inserted.
    std::pair<qsizetype, qsizetype> Inserted(const QString& input, int pos) const {
        const qsizetype cursor = std::clamp(qsizetype(pos), qsizetype(0), input.size());
        const qsizetype after = input.size() - cursor;
        qsizetype end = input.size();
        qsizetype limit = std::min(input.size(), Previous.size());
        if (after <= Previous.size() &&
            QStringView(input).right(after) == QStringView(Previous).right(after)) {
            end = cursor;
            limit = std::min(cursor, Previous.size() - after);
        }
        qsizetype start = 0;
        while (start < limit && input[start] == Previous[start])
            ++start;
        return {start, end};
    }

    bool UpperCase;
    QString Previous;
};

void SetBoxRules(QLineEdit* box, int maxLength, bool upperCase) {
    box->setMaxLength(maxLength);
    box->setValidator(new BoxValidator(upperCase, box));
}

} // namespace

void SetTextBoxRules(QLineEdit* box, int maxLength) {
    SetBoxRules(box, maxLength, false);
}

void SetDirBoxRules(QLineEdit* box, int maxLength) {
    SetBoxRules(box, maxLength, true);
}

void SetBoxText(QLineEdit* box, const QString& text) {
    // The box's own validator, which the box holds only as const.
    auto* validator = const_cast<BoxValidator*>(dynamic_cast<const BoxValidator*>(box->validator()));
    if (validator != nullptr)
        validator->Keeping = true;
    box->setText(text);
    if (validator != nullptr)
        validator->Keeping = false;
}
