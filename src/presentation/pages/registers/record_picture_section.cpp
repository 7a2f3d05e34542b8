/*
 * Lays out a record's picture frame with its buttons and runs the change and delete actions as
 * coroutines. A click goes through _editor.run into _replace or _delete; both refuse offline, get
 * the user's choice and end in _change, which holds the saving state while _store writes through
 * the editor's writePicture. A finished change is not drawn here: showPicture draws the url it is
 * given. Those three coroutines take the editor's guard at the start and test it after waiting,
 * because the editor, and this section with it, may be gone by then.
 */
#include "presentation/pages/registers/record_picture_section.h"

#include "core/theme/neumorphic_constants.h"
#include "core/utils/clock.h"
#include "core/utils/task_group.h"
#include "presentation/app/app_context.h"
#include "presentation/app/image_picker.h"
#include "presentation/app/user_error_text.h"
#include "presentation/pages/registers/record_editor.h"
#include "presentation/pages/registers/register_form.h"
#include "presentation/widgets/controls/flow_row.h"
#include "presentation/widgets/controls/network_image.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_image_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// This QColor constructor ignores the alpha byte, so six digits give an opaque red.
const QColor kDeleteRed(0xEA2828);

QWidget* squareButton(IconData glyph, const QColor& color, std::function<void()> pressed, const QString& tooltip,
                      const QString& name) {
    // The tile becomes the button's child, and showPicture later reaches it through child() to
    // repaint the glyph without rebuilding the button.
    auto* tile = RegisterForm::iconTile(glyph, 22, color);
    tile->setFixedSize(40, 40);
    auto* button = new NeumorphicImageButton(std::move(pressed), tile, tooltip);
    if (!name.isEmpty())
        button->setObjectName(name);
    return button;
}
} // namespace

RecordPictureSection::RecordPictureSection(RecordEditor& editor, Options options)
    : _editor(editor), _options(std::move(options)) {
    if (!_options.centred)
        setObjectName(QStringLiteral("photoSection"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 24);
    row->setSpacing(12);
    if (_options.centred)
        row->addStretch(1);
    auto* frame = new NeumorphicContainer;
    frame->setDepth(-2);
    frame->setShape(SoftShadowStyle::Shape::RoundRect, 6);
    // The 6 pixel margins leave 113 - 12 = 101 pixels, enough for the 100 pixel picture that
    // RegisterForm::showPicture adds to this layout. A smaller frame or wider margins would not
    // hold it.
    frame->setFixedSize(113, 113);
    (new QVBoxLayout(frame))->setContentsMargins(6, 6, 6, 6);
    _frame = frame;
    if (_options.centred)
        row->addWidget(frame);
    else
        row->addWidget(frame, 0, Qt::AlignTop);

    // Without this option _buttons, _firstRow and both action buttons stay null, which is why the
    // other methods test them before use.
    if (_options.buttons) {
        _buttons = new QWidget;
        auto* column = new QVBoxLayout(_buttons);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        _firstRow = new FlowRow(12, 16);
        if (_options.editable) {
            _changeButton = squareButton(
                Icons::photo_camera, NeumorphicConstants::getTextColor(), [this] { _editor.run(_replace()); },
                QStringLiteral("Modifica foto"), _options.changeName);
            _firstRow->addWidget(_changeButton);
        }
        column->addLayout(_firstRow);
        if (_options.editable) {
            _deleteButton = squareButton(
                _options.deleteGlyph, kDeleteRed, [this] { _editor.run(_delete()); }, QStringLiteral("Elimina foto"),
                _options.deleteName);
            auto* second = new QHBoxLayout;
            second->addWidget(_deleteButton);
            second->addStretch(1);
            column->addLayout(second);
        }
        if (_options.centred) {
            row->addWidget(_buttons);
        } else {
            // The stretch takes the spare height, so the buttons stay level with the top of the
            // frame.
            column->addStretch(1);
            row->addWidget(_buttons, 1);
        }
    }
    if (_options.busyRing) {
        _busy = new NeumorphicCircularLoader(24);
        row->addWidget(_busy, 0, Qt::AlignVCenter);
    }
    if (_options.centred)
        row->addStretch(1);
}

void RecordPictureSection::showPicture(const QString& url, const std::optional<QColor>& editColor,
                                       const std::optional<QColor>& deleteColor) {
    // _picture is passed by reference and may point to a new widget afterwards, so no copy of the
    // old pointer may be kept across this call.
    RegisterForm::showPicture(_picture, _frame, url, _options.fallback, _options.fallbackColor);
    // The cast holds because squareButton makes this button and the delete button as
    // NeumorphicImageButton; the members only store them as QWidget.
    if (_changeButton)
        RegisterForm::paintLabel(static_cast<NeumorphicImageButton*>(_changeButton)->child(),
                                 RegisterForm::photoChangeColor(editColor));
    if (_deleteButton) {
        RegisterForm::paintLabel(static_cast<NeumorphicImageButton*>(_deleteButton)->child(),
                                 deleteColor.value_or(kDeleteRed));
        // Only the url decides here; _delete checks the record's extension again when it runs.
        _deleteButton->setEnabled(!url.isEmpty());
    }
}

void RecordPictureSection::setBusy(bool buttonsHidden, bool ringShown) {
    if (_buttons)
        _buttons->setVisible(!buttonsHidden);
    if (_busy)
        _busy->setVisible(ringShown);
}

void RecordPictureSection::setDocumentsButton(bool shown, const QString& tooltip, std::function<void()> open) {
    // An existing button is left as it is: a second call with shown true keeps the first tooltip
    // and callback. Call with shown false first to replace them.
    if (shown && !_documentsButton && _firstRow) {
        auto* content = new QWidget;
        auto* contentLayout = new QHBoxLayout(content);
        contentLayout->setContentsMargins(6, 6, 8, 6);
        contentLayout->addWidget(RegisterForm::iconTile(Icons::description, 20, NeumorphicConstants::getTextColor()));
        contentLayout->addWidget(RegisterForm::caption(QStringLiteral("Documenti")));
        _documentsButton = new NeumorphicImageButton(std::move(open), content, tooltip);
        _documentsButton->setObjectName(QStringLiteral("documentsButton"));
        _firstRow->addWidget(_documentsButton);
    } else if (!shown && _documentsButton) {
        // Deleting the widget also takes it out of the row, and the null pointer lets a later call
        // build it again.
        delete _documentsButton;
        _documentsButton = nullptr;
    }
}

QCoro::Task<> RecordPictureSection::_replace() {
    auto alive = _editor.guard();
    if (_editor.refuseWhenOffline(QStringLiteral("     Sei offline. Impossibile modificare l'immagine.")))
        co_return;
    const QString file = ImagePicker::pickImage(&_editor);
    // No file means nothing to do. The guard comes before pictureRef because that call needs a
    // living editor.
    if (file.isEmpty() || !alive || !_editor.pictureRef())
        co_return;
    const std::optional<QString> picked = file;
    auto change = _change(picked);
    co_await change;
}

QCoro::Task<> RecordPictureSection::_delete() {
    auto alive = _editor.guard();
    if (_editor.refuseWhenOffline(QStringLiteral("     Sei offline. Impossibile eliminare l'immagine.")))
        co_return;
    const std::optional<RecordEditor::PictureRef> picture = _editor.pictureRef();
    // A missing extension and an empty one both count as having no stored picture, so the question
    // is not asked.
    if (!picture || !picture->extension || picture->extension->isEmpty()) {
        if (!_options.nothingToDelete.isEmpty())
            _editor.notices().show(_options.nothingToDelete);
        co_return;
    }
    QWidget* parent = &_editor;
    const QString question = _options.deleteQuestion;
    const IconData icon = _options.confirmIcon;
    auto ask = RegisterForm::askImageDeletion(parent, question, icon);
    std::optional<bool> answer = co_await ask;
    // An empty answer differs from true as well, so only an explicit yes goes on to delete.
    if (!alive || answer != true)
        co_return;
    const std::optional<QString> none;
    auto change = _change(none);
    co_await change;
}

QCoro::Task<> RecordPictureSection::_change(std::optional<QString> file) {
    auto alive = _editor.guard();
    _editor.setSaving(true);
    const CreateKeys keys = _uploadKeys;
    // A failure comes back as outcome.failure instead of leaving this coroutine, so the code below
    // can report it and still end the saving state.
    auto storing = settle(_store(file, keys));
    Settled<void> outcome = co_await storing;
    // Nothing may be touched from here on if the editor is gone, not even to reset its saving
    // state.
    if (!alive)
        co_return;
    const QString lead = file ? QStringLiteral("Errore durante la modifica dell'immagine: ")
                              : QStringLiteral("Errore durante l'eliminazione dell'immagine: ");
    if (outcome.failure) {
        _editor.notices().show(lead + UserErrorText::of(outcome.failure));
    } else {
        // Timestamp and keys change on success only, and a deletion renews the keys just as an
        // upload does.
        _editor._imageTimestamp = _editor.context().clock().now();
        _uploadKeys = CreateKeys(); // the next change is an action of its own
    }
    _editor.setSaving(false);
}

QCoro::Task<> RecordPictureSection::_store(std::optional<QString> file, CreateKeys keys) {
    // Scaled here: the file as picked may be far larger than what the store keeps.
    std::optional<ImagePicker::PreparedPicture> picture;
    if (file)
        picture.emplace(*file, _options.size);
    // The prepared picture stays in the coroutine's frame until the write has finished. In a
    // narrower scope it would be destroyed while the write still uses its path. Without a file the
    // path is nullopt, which stands for deletion.
    const std::optional<QString> path = picture ? std::optional<QString>(picture->path()) : std::nullopt;
    auto write = _editor.writePicture(path, keys);
    co_await write;
}
