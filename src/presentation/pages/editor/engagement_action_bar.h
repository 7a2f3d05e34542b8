#pragma once

#include "presentation/pages/editor/engagement_form_model.h"
#include "presentation/widgets/controls/neumorphic_container.h"

#include <array>
#include <optional>

class NeumorphicButton;
class QBoxLayout;

// The engagement editor's sticky bar: back, documents or drive, duplicate, delete and save, as the editor's state
// allows; a busy ring while a save runs. It only tells which button was pressed.
class EngagementActionBar : public NeumorphicContainer {
    Q_OBJECT
public:
    // What decides the buttons and their colours.
    struct Layout {
        bool readOnly = true;
        bool saving = false;
        bool editing = false;
        // The labelled back button of the edit bar shows only in a window at least this wide.
        bool wideWindow = false;
        bool companyHasStorage = false;
        bool hasDriveToken = false;
        bool driveLinked = false;
        EngagementFormModel::ButtonColors colors;

        bool operator==(const Layout&) const = default;
    };
    static constexpr int backButtonWindowWidth = 700;
    enum class Button { Back, Documents, Drive, Duplicate, Delete, Save };

    explicit EngagementActionBar(QWidget* parent = nullptr);

    // Builds the bar again only when its layout changed, so that its buttons keep their place.
    void arrange(const Layout& layout);

signals:
    void backPressed();
    void documentsPressed();
    void connectDrivePressed();
    void duplicatePressed();
    void deletePressed();
    void savePressed();

private:
    friend struct EngagementEditPageTestAccess;
    void _addButton(Button which, IconData icon, const QString& text, const QString& tip, const QColor& color,
                    void (EngagementActionBar::*pressed)());

    QBoxLayout* _row = nullptr;
    std::optional<Layout> _layout;
    QWidget* _loader = nullptr;
    // Null where the layout shows none.
    std::array<NeumorphicButton*, 6> _buttons{};
};
