// A Qt generic plugin that logs in to an installed, unchanged Flottaxis as a person would: it waits for the login
// form, types the number and the password of FLOTTAXIS_SCRIPTED_LOGIN ("number:password") into its two fields,
// presses Enter and waits for the framed page that follows. It prints the libraries of ours that the process loaded
// ("LOADED <path>"), then "LOGGED IN <page class>" and closes the window, so that the app ends by its own way out;
// or "LOGIN FAILED: <what the window shows>" and ends the app with 3. It knows the app only by its class names,
// so it links Qt alone and loads into the installed app with QT_QPA_GENERIC_PLUGINS=flottaxis_scripted_login and
// QT_PLUGIN_PATH naming the folder above its generic/.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGenericPlugin>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include <link.h>

namespace {

QWidget* visibleOfClass(const char* className) {
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->inherits(className) && widget->isVisible())
            return widget;
    return nullptr;
}

// Keys as a keyboard sends them, to the field itself (no Qt Test: the plugin must load where only the app is).
void type(QWidget* field, const QString& text, int key = 0) {
    for (const QChar c : text.isEmpty() ? QString(QChar(0)) : text) {
        const int code = key ? key : int(c.toUpper().unicode());
        const QString typed = key ? QString() : QString(c);
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, typed);
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, typed);
        QCoreApplication::sendEvent(field, &release);
    }
}

void printLoadedLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const QString path = QFileInfo(QFile::decodeName(info->dlpi_name)).canonicalFilePath();
            if (path.contains(QLatin1String("libflottaxis")))
                std::printf("LOADED %s\n", qPrintable(path));
            return 0;
        },
        nullptr);
}

class ScriptedLogin : public QObject {
public:
    ScriptedLogin() {
        const QString login = qEnvironmentVariable("FLOTTAXIS_SCRIPTED_LOGIN");
        const qsizetype colon = login.indexOf(u':');
        _number = login.left(colon);
        _password = colon < 0 ? QString() : login.mid(colon + 1);
        _clock.start();
        _poll.setInterval(50);
        connect(&_poll, &QTimer::timeout, this, &ScriptedLogin::step);
        _poll.start();
    }

private:
    void step() {
        if (_clock.elapsed() > kLimitMs)
            return fail(QStringLiteral("no login within %1 s").arg(kLimitMs / 1000));
        if (!_typed) {
            QWidget* login = visibleOfClass("LoginPage");
            if (!login)
                return;
            QList<QLineEdit*> fields;
            for (QLineEdit* field : login->findChildren<QLineEdit*>())
                if (field->isVisible())
                    fields << field;
            // The form shows its two fields once the automatic login has given way.
            if (fields.size() != 2)
                return;
            // A remembered number is already in its field: it is replaced, as a person would select it and type.
            for (QLineEdit* field : fields) {
                field->selectAll();
                type(field, QString(), Qt::Key_Backspace);
            }
            type(fields[0], _number);
            type(fields[1], _password);
            type(fields[1], QString(), Qt::Key_Return);
            _typed = true;
            return;
        }
        if (!visibleOfClass("MainScaffold"))
            return;
        QWidget* page = nullptr;
        for (QWidget* widget : QApplication::allWidgets())
            if (widget->inherits("Page") && widget->isVisible() && !widget->inherits("LoginPage"))
                page = widget;
        if (!page)
            return;
        _poll.stop();
        printLoadedLibraries();
        std::printf("LOGGED IN %s\n", page->metaObject()->className());
        std::fflush(stdout);
        page->window()->close();
    }

    void fail(const QString& why) {
        _poll.stop();
        QStringList shown;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* label = qobject_cast<QLabel*>(widget); label && label->isVisible() && !label->text().isEmpty())
                shown << label->text();
        std::printf("LOGIN FAILED: %s; the window shows: %s\n", qPrintable(why), qPrintable(shown.join(" | ")));
        std::fflush(stdout);
        QCoreApplication::exit(3);
    }

    static constexpr qint64 kLimitMs = 120000;
    QString _number;
    QString _password;
    QElapsedTimer _clock;
    QTimer _poll;
    bool _typed = false;
};

} // namespace

class ScriptedLoginPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "scripted_login.json")
public:
    QObject* create(const QString& key, const QString&) override {
        if (key.compare(QLatin1String("flottaxis_scripted_login"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new ScriptedLogin;
    }
};

#include "scripted_login_plugin.moc"
