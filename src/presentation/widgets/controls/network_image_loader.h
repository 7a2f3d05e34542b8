#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

class QNetworkAccessManager;

// The one loader of the pictures of operators, vehicles and companies: each address is fetched once over HTTP(S),
// decoded and kept for the life of the process; views ask for an address and repaint on `finished`.
class NetworkImageLoader : public QObject {
    Q_OBJECT
public:
    enum class State { None, Loading, Loaded, Failed };

    explicit NetworkImageLoader(QObject* parent = nullptr);
    ~NetworkImageLoader() override;

    static NetworkImageLoader& instance();

    // Starts the fetch unless the picture is loaded or on its way; a failure is tried again after a while.
    void request(const QString& url);
    State state(const QString& url) const;
    QImage image(const QString& url) const;
    // Forgets every picture (tests).
    void clear();

signals:
    void finished(const QString& url);

private:
    struct Entry {
        State state = State::None;
        QImage image;
        QElapsedTimer failedAt;
    };

    QNetworkAccessManager* _http;
    QHash<QString, Entry> _entries;
};
