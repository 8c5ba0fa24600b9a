#pragma once
// A program folder of the test's own, under a name of the test's choice (blanks, quotes,
// "%", "$", line breaks...), holding a pelkano-run of its own: a script that writes the
// arguments it was started with, one per line, to its folder's "args" file.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class FakeProgramFolder {
public:
    explicit FakeProgramFolder(const QString& name = "program", bool withRun = true) {
        QDir(Root.path()).mkpath(name);
        Folder = Root.path() + '/' + name + '/';
        if (!withRun)
            return;
        QFile run(Folder + "pelkano-run");
        if (run.open(QIODevice::WriteOnly)) {
            run.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >\"${0%/*}/args\"\n");
            run.close();
            run.setPermissions(run.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
        }
    }
    FakeProgramFolder(const FakeProgramFolder&) = delete;
    FakeProgramFolder& operator=(const FakeProgramFolder&) = delete;

    QString Folder; // host form, ending with "/"
    QString Run() const { return Folder + "pelkano-run"; }

private:
    QTemporaryDir Root;
};
