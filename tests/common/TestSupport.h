#pragma once
// Shared test fixtures: a temporary executable folder whose drive table maps drive
// letters to temporary folders.

#include "Printers.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <functional>

// Sets or clears the immutable flag of a folder: nothing can be made in it, not even by
// root. False where the file system has no such flag.
bool SetImmutable(const QString& folder, bool on);

class TempDrives {
public:
    TempDrives();
    // Maps letter (e.g. 'C') to a new empty temporary folder and reloads the drive
    // table; returns the folder's host path (without a trailing slash).
    QString Map(char letter);
    // Maps letter to an existing host folder.
    void MapTo(char letter, const QString& hostFolder);
    // The executable folder, ending with "/".
    QString ExeDir() const;
    // The host path of a file under a mapped drive's folder.
    QString Host(char letter, const QString& relative = QString()) const;

private:
    QTemporaryDir Root;
};

// Empty when a test may limit the address space of a process (setrlimit RLIMIT_AS, as
// `ulimit -v` does); otherwise why not, for a skip message.
#if defined(__SANITIZE_ADDRESS__)
#define PELKANO_TESTS_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELKANO_TESTS_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define PELKANO_TESTS_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PELKANO_TESTS_THREAD_SANITIZER 1
#endif
#endif
inline QString WhyNoMemoryLimit() {
#if defined(PELKANO_TESTS_ADDRESS_SANITIZER)
    return "the address sanitizer reserves far more address space than any such limit";
#elif defined(PELKANO_TESTS_THREAD_SANITIZER)
    return "the thread sanitizer reserves far more address space than any such limit";
#else
    return QString();
#endif
}

// Writes bytes to a host file, creating the folders on the way.
void WriteHostFile(const QString& hostPath, const QByteArray& bytes);
QByteArray ReadHostFile(const QString& hostPath);
// Makes a Unix socket at a host path (its folder must exist); false when it cannot.
bool MakeHostSocket(const QString& hostPath);

class QWidget;
#include <QStringList>

// Renders a shown window (QWidget::grab) to <PELKANO_RENDER_DIR>/<name>.png when that
// variable is set; returns the image's size either way.
QSize RenderWindow(QWidget* window, const QString& name);

// The visible labels, buttons, check boxes and group boxes under root whose text (less
// its accelerator mark) is wider than the widget that shows it, as "objectName: text".
QStringList TextsThatDoNotFit(QWidget* root);

// Runs an action at every pass of the program's event loop until destroyed, for a test
// that acts while a run is under way: the action reposts itself each time it has run.
class AtEveryProcessEvents : public QObject {
public:
    explicit AtEveryProcessEvents(std::function<void()> action);

private:
    void Post();
    std::function<void()> Action;
};
