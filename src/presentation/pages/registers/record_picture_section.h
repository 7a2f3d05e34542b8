#pragma once

#include "core/api/create_keys.h"
#include "presentation/app/prepared_picture.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class FlowRow;
class NetworkImage;
class RecordEditor;

// A record's picture beside its buttons: the picture (or a glyph), "Modifica foto" to pick a file and replace
// the picture with it, "Elimina foto" to delete it after a question. Both refuse offline, show the editor's
// saving state while they run and tell a failure in the app's words.
class RecordPictureSection : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The glyph where there is no picture.
        IconData fallback;
        QColor fallbackColor;
        // How large the store keeps the picture.
        ImagePicker::PictureSize size = ImagePicker::registerPicture;
        // Whether there are buttons at all, and whether they include changing and deleting.
        bool buttons = true;
        bool editable = true;
        IconData deleteGlyph = Icons::delete_;
        QString deleteQuestion;
        IconData confirmIcon = Icons::delete_;
        // Told when "Elimina foto" finds no picture; empty: nothing is told.
        QString nothingToDelete;
        // The picture and the buttons centred in the row (else at its left, the buttons taking the rest).
        bool centred = false;
        // A busy ring beside the buttons.
        bool busyRing = false;
        // The objectNames of the two buttons, where they need one.
        QString changeName, deleteName;
    };

    RecordPictureSection(RecordEditor& editor, Options options);

    QWidget* buttons() const { return _buttons; }
    QWidget* changeButton() const { return _changeButton; }
    QWidget* deleteButton() const { return _deleteButton; }
    QWidget* documentsButton() const { return _documentsButton; }
    // The first row of buttons, where an editor adds its own.
    FlowRow* firstRow() const { return _firstRow; }

    // Shows the picture at the url (empty: the glyph) and paints the buttons.
    void showPicture(const QString& url, const std::optional<QColor>& editColor,
                     const std::optional<QColor>& deleteColor);
    void setBusy(bool buttonsHidden, bool ringShown);
    // Adds or removes the "Documenti" button of the first row.
    void setDocumentsButton(bool shown, const QString& tooltip, std::function<void()> open);

private:
    QCoro::Task<> _replace();
    QCoro::Task<> _delete();
    // Changes the picture to the file (scaled first), or deletes it without one; a failure is told.
    QCoro::Task<> _change(std::optional<QString> file);
    QCoro::Task<> _store(std::optional<QString> file, CreateKeys keys);

    RecordEditor& _editor;
    Options _options;
    QWidget* _frame = nullptr;
    NetworkImage* _picture = nullptr;
    QWidget* _buttons = nullptr;
    FlowRow* _firstRow = nullptr;
    QWidget* _changeButton = nullptr;
    QWidget* _deleteButton = nullptr;
    QWidget* _documentsButton = nullptr;
    QWidget* _busy = nullptr;
    // The upload's keys: a change that failed keeps them, so that the same picture picked again is the same create.
    CreateKeys _uploadKeys;
};
