#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>

#include <coroutine>
#include <memory>

class NeumorphicContainer;
class QScrollArea;
class QVBoxLayout;

// A modal dialog over the window: a dimmed barrier and a flat soft-shadow panel of fixed width in its middle.
// The panel is as tall as its content at that width (wrapped texts at their height there); only in a window too
// low for it does the content scroll inside the panel, and then the focus moving by Tab scrolls it no further than
// the control needs. In a window too narrow the panel narrows to fit. A click on the barrier dismisses it when
// allowed. A dialog that holds a form names the button Enter presses (setEnterButton); Tab goes round every
// control of the panel.
// The typed result lives in NeumorphicDialog<T> (neumorphic_dialog.h).
//
// Given a parent, the dialog is a child overlay of the parent's window, never a top-level window of its own: a
// translucent top-level window is a black wall without a compositor, and on Wayland it cannot be placed over the
// window. The overlay covers the window and follows its size, stays above the page, holds the focus and the keys
// while open (Tab cycles inside it) and gives the focus back when it closes. It still goes with the parent it was
// given. Without a parent (tests, the gallery) it stays a frameless window.
class NeumorphicDialogBase : public QDialog {
    Q_OBJECT
public:
    explicit NeumorphicDialogBase(QWidget* parent = nullptr);
    ~NeumorphicDialogBase() override;

    void setPanelWidth(int width);
    int panelWidth() const { return _panelWidth; }
    void setBarrierDismissible(bool dismissible) { _barrierDismissible = dismissible; }
    bool barrierDismissible() const { return _barrierDismissible; }
    NeumorphicContainer* panel() const { return _panel; }
    // The column of the content; its widget scrolls inside the panel when the window is too low.
    QVBoxLayout* panelLayout() const { return _panelLayout; }
    QScrollArea* contentScrollArea() const { return _scroll; }
    bool isClosed() const { return _closed; }
    // The topmost dialog open over the window, if any: input to the window belongs to it.
    static NeumorphicDialogBase* openIn(const QWidget* window);
    // The button that a fresh dialog holds the focus on, so that Enter, like Escape, changes nothing: the one that
    // answers "no" in a question that destroys or overwrites data.
    void setSafeButton(QAbstractButton* button) { _safeButton = button; }
    QAbstractButton* safeButton() const { return _safeButton; }
    // The button that Enter presses while the focus is in one of the dialog's fields (a form's "Salva"); none: Enter
    // in a field does nothing.
    void setEnterButton(QAbstractButton* button) { _enterButton = button; }

    // Closes without a result (a tap outside, Escape).
    virtual void dismiss();

    void done(int code) override;
    void reject() override;
    void setVisible(bool visible) override;

    // Awaited by showAsync: completes once the dialog has closed, answered or not, or was destroyed unclosed. The
    // awaiting coroutine always resumes from the event loop, never from inside done() or the destructor: a dialog
    // destroyed with its page is destroyed while the page is half torn down, and the caller's guard of the page
    // turns null only once the page is gone, so it must not run before then. A resume still owed when the event loop
    // has stopped for good happens when the application goes.
    class Closing {
    public:
        struct State;
        explicit Closing(std::shared_ptr<State> state) : _state(std::move(state)) {}
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiting) noexcept;
        void await_resume() const noexcept {}

    private:
        std::shared_ptr<State> _state;
    };
    Closing closing() const { return Closing(_closing); }

signals:
    // Emitted once, when the dialog closes with or without a result (also when it is destroyed unclosed: then
    // from NeumorphicDialog<T>'s destructor, while result() can still be read, and nothing else of the dialog).
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void clearResult() = 0;
    // Closes a dialog being destroyed unclosed, without a result.
    void closeOnDestruction();

private:
    void fitToWindow();
    void fitPanelWidth();
    void takeFocus();
    void giveFocusBack();
    // Marks the dialog closed and wakes the coroutine awaiting closing(), if any.
    void _markClosed();

    std::shared_ptr<Closing::State> _closing;
    NeumorphicContainer* _panel;
    QScrollArea* _scroll;
    QVBoxLayout* _panelLayout;
    QPointer<QWidget> _owner;
    // Where the focus was before the dialog opened.
    QPointer<QWidget> _returnFocus;
    QPointer<QAbstractButton> _safeButton;
    QPointer<QAbstractButton> _enterButton;
    int _panelWidth = 380;
    bool _barrierDismissible = true;
    bool _closed = false;
};
