// The unattended run's output: lines, and the progress line of a terminal.
#include "runner/RunnerDisplay.h"

#include "base/Format.h"
#include "base/Texts.h"
#include "runner/RunnerTexts.h"

namespace {

// Flushing each time shows the progress line at once, though it has no newline, and keeps the
// order of output and errors when both streams reach the same place.
void Write(std::FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

// The text cut to `width` characters, keeping its end (a folder's own name).
QString FitEnd(const QString& text, int width) {
    // With width 10, "C:\DATA\LETTERS" becomes "...LETTERS": three dots and the last seven
    // characters.
    if (text.size() <= width)
        return text;
    // No room for the dots here, and a negative count would make right() return the whole text.
    if (width <= 3)
        return text.right(width);
    return "..." + text.right(width - 3);
}

} // namespace

// The minimum of 20 keeps Columns - 1 positive for the cuts in Draw.
TRunnerDisplay::TRunnerDisplay(std::FILE* out, bool terminal, int columns)
    : Out(out), Terminal(terminal), Columns(qMax(columns, 20)) {}

// Shown is set only by Draw on a terminal, so a log never receives the escape sequence.
void TRunnerDisplay::ClearProgress() {
    if (!Shown)
        return;
    // Back to the line's start, and the line erased.
    Write(Out, "\r\x1b[K");
    Shown = false;
}

void TRunnerDisplay::Line(const QString& text) {
    ClearProgress();
    Write(Out, text + '\n');
}

// The clearing goes to Out even when the text goes elsewhere: both may be the same terminal, and
// the text would otherwise continue the progress line.
void TRunnerDisplay::LineTo(std::FILE* stream, const QString& text) {
    ClearProgress();
    Write(stream, text + '\n');
}

void TRunnerDisplay::Finish() {
    ClearProgress();
}

void TRunnerDisplay::CommandStarted(const TCommand& command) {
    Line(LangText("Répertoire source: ", "Source directory: ") + PrintableText(command.SourceDir) + " - " +
         LangText("Sauver les sous-répertoires: ", "Save all sub-directories: ") +
         YesNoText(command.SubDirs) + " - " +
         LangText("Sauver les fichiers modifiés seulement: ", "Save only modified files: ") +
         YesNoText(command.ModifiedOnly));
    // FolderStarted draws from these fields before new counts arrive, so the previous command's
    // must not remain.
    Files = 0;
    Bytes = 0;
}

void TRunnerDisplay::FolderStarted(const QString& dir) {
    Folder = dir;
    Draw(false);
}

void TRunnerDisplay::MovedAside(const QString& copy, const QString& movedTo) {
    Line(LangText("Copie d'une autre sorte mise de côté: ", "Copy of another kind moved aside: ") +
         PrintableText(copy) + " -> " + PrintableText(movedTo));
}

void TRunnerDisplay::ShowProgress(qint64 count, qint64 size) {
    Files = count;
    Bytes = size;
    Draw(false);
}

void TRunnerDisplay::Draw(bool now) {
    if (!Terminal)
        return;
    // Skipped updates stay in the fields, and the next drawing shows the latest; the first one is
    // never held back, the timer being invalid until then.
    if (!now && SinceDrawn.isValid() && SinceDrawn.elapsed() < RedrawIntervalMs)
        return;
    SinceDrawn.start();
    const QString counts = ProgressText(Files, Bytes);
    // The last column stays free so that the terminal does not wrap, and 3 is for " - ": 80
    // columns and 30 characters of counts leave 46 for the folder.
    const int room = Columns - 1 - int(counts.size()) - 3;
    QString line = counts;
    if (room > 0 && !Folder.isEmpty())
        line += " - " + FitEnd(PrintableText(Folder), room);
    // The trailing erase removes what a longer previous line left behind.
    Write(Out, "\r" + line.left(Columns - 1) + "\x1b[K");
    Shown = true;
}
