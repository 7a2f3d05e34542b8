#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary folder for one test's files (cache database, preferences, service store), removed after.
class TempStore {
public:
    TempStore() = default;
    bool isValid() const { return _dir.isValid(); }
    QString path() const { return _dir.path(); }
    QString filePath(const QString& name) const { return _dir.filePath(name); }

private:
    QTemporaryDir _dir;
};
