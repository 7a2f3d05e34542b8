#pragma once

#include <QCoro/QCoroTask>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWidget;

// The system's way of handing files to another application or place, with a text and a subject.
class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    // anchor: the rectangle of the control that asked, in window coordinates. Ends when the sheet is done.
    virtual QCoro::Task<> shareFiles(QStringList files, QString text, QString subject, QRect anchor,
                                     QWidget* parent) = 0;
};

// The desktop's nearest form: a save-as dialog proposing the file's name, then the folder it went to is opened.
class SaveAsShareSheet : public ShareSheet {
public:
    // Shows a folder in the desktop's file manager; the system's opener unless a test gives another.
    using FolderOpener = std::function<void(const QUrl& folder)>;
    explicit SaveAsShareSheet(FolderOpener openFolder = {});

    QCoro::Task<> shareFiles(QStringList files, QString text, QString subject, QRect anchor, QWidget* parent) override;

    // The folder proposed for the copy: the documents folder, or home.
    static QString proposedFolder();

private:
    FolderOpener _openFolder;
};
