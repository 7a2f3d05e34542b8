#include "data_service.h"

#include "data_store.h"
#include "demo_credentials.h"
#include "image_store.h"
#include "installation_file.h"
#include "service_error.h"

#include <QDir>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

using nlohmann::ordered_json;
using Method = QHttpServerRequest::Method;
using Status = QHttpServerResponder::StatusCode;

struct DataService::ApiRequest {
    Method method = Method::Unknown;
    QString resource;
    QString id; // empty: the whole resource
    QByteArray query;
    QByteArray body;
    QByteArray apiKey;
};

namespace {

const QByteArray kJsonType = QByteArrayLiteral("application/json; charset=utf-8");

QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QByteArrayLiteral("GET");
    case QHttpServerRequest::Method::Post:
        return QByteArrayLiteral("POST");
    case QHttpServerRequest::Method::Put:
        return QByteArrayLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QByteArrayLiteral("DELETE");
    default:
        return {};
    }
}

void writeJson(QHttpServerResponder& responder, int status, const QByteArray& body) {
    responder.write(body, {{"Content-Type", kJsonType}}, Status(status));
}

void writeError(QHttpServerResponder& responder, int status, const QString& message) {
    const ordered_json error = {{"error", message.toStdString()}, {"status", status}};
    writeJson(responder, status, QByteArray::fromStdString(error.dump()));
}

QByteArray headerValue(const QHttpServerRequest& request, const QByteArray& name) {
    for (const auto& [key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

ordered_json parseBody(const QByteArray& body) {
    try {
        return ordered_json::parse(body.begin(), body.end());
    } catch (const ordered_json::parse_error& error) {
        throw ServiceError(400, QStringLiteral("Malformed JSON body: %1").arg(QString::fromUtf8(error.what())));
    }
}

qlonglong parseId(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    if (!digits.match(text).hasMatch())
        throw ServiceError(400, QStringLiteral("'%1' is not a record id").arg(text));
    return text.toLongLong();
}

} // namespace

DataService::DataService(Options options, QObject* parent)
    : QObject(parent), _options(std::move(options)), _vault(_options.passwordIterations) {}

DataService::~DataService() {
    stop();
    qDeleteAll(_verifiers);
}

DataStore& DataService::store() {
    if (!_store)
        throw std::logic_error("The data service has not been started");
    return *_store;
}

bool DataService::isRunning() const {
    return _server != nullptr;
}

QString DataService::baseUrl() const {
    QString host = _options.address.toString();
    if (_options.address.protocol() == QAbstractSocket::IPv6Protocol)
        host = u'[' + host + u']';
    return QStringLiteral("http://%1:%2").arg(host).arg(_port);
}

void DataService::start() {
    if (_server)
        return;
    if (_options.dataDir.isEmpty() || !QDir().mkpath(_options.dataDir))
        throw std::runtime_error(QStringLiteral("Cannot use the data folder '%1'").arg(_options.dataDir).toStdString());
    if (!_store)
        _store = std::make_unique<DataStore>(QDir(_options.dataDir).filePath(QStringLiteral("flottaxis_service.db")));
    if (!_images)
        _images = std::make_unique<ImageStore>(QDir(_options.dataDir).filePath(QStringLiteral("images")));

    _server = new QHttpServer(this);
    setUpRoutes();
    const quint16 bound = _server->listen(_options.address, _port ? _port : _options.port);
    if (bound == 0) {
        delete _server;
        _server = nullptr;
        throw std::runtime_error(QStringLiteral("Cannot listen on %1:%2")
                                     .arg(_options.address.toString())
                                     .arg(_port ? _port : _options.port)
                                     .toStdString());
    }
    _port = bound;
    const InstallationFile file = InstallationFile::prepare(_options.dataDir, baseUrl());
    _accessKey = file.accessKey;
    _scramblerKey = file.scramblerKey;
    _installationFile = file.path;
    readAppVersion();
}

void DataService::readAppVersion() {
    // The published version is the installation's to set; a new installation starts from the built-in one.
    QSettings ini(_installationFile, QSettings::IniFormat);
    _versionNumber = ini.value(QStringLiteral("app_version_number")).toString();
    _versionDate = ini.value(QStringLiteral("app_version_date")).toString();
    if (!_versionNumber.isEmpty() && !_versionDate.isEmpty())
        return;
    if (_versionNumber.isEmpty())
        ini.setValue(QStringLiteral("app_version_number"), _versionNumber = _options.appVersionNumber);
    if (_versionDate.isEmpty())
        ini.setValue(QStringLiteral("app_version_date"), _versionDate = _options.appVersionDate);
    ini.sync();
    QFile::setPermissions(_installationFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void DataService::stop() {
    for (QThread* verifier : std::as_const(_verifiers))
        verifier->wait();
    // Deleting the server closes its listening socket and every open connection; stalled answers then
    // find their socket gone and are dropped.
    delete _server;
    _server = nullptr;
}

void DataService::seed(const ordered_json& seed) {
    ordered_json rows = seed;
    if (rows.is_object())
        for (const char* code : {"EM01", "EM01_EMPLOYEES"})
            if (const auto it = rows.find(code); it != rows.end() && it->is_array())
                for (auto& row : *it)
                    _vault.prepareEmployee(row);
    store().seed(rows);
}

ordered_json DataService::expandPlaceholders(const ordered_json& seed, const QDate& today) {
    static const QRegularExpression placeholder(QStringLiteral("\\{today(?:([+-])(\\d{1,5}))?\\}"));
    if (seed.is_string()) {
        const QString text = QString::fromStdString(seed.get<std::string>());
        QString out;
        qsizetype last = 0;
        for (auto it = placeholder.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            int days = match.captured(2).toInt();
            if (match.captured(1) == u"-")
                days = -days;
            out += text.mid(last, match.capturedStart() - last) + today.addDays(days).toString(Qt::ISODate);
            last = match.capturedEnd();
        }
        out += text.mid(last);
        return out.toStdString();
    }
    if (seed.is_array() || seed.is_object()) {
        ordered_json copy = seed;
        for (auto& item : copy)
            item = expandPlaceholders(item, today);
        return copy;
    }
    return seed;
}

bool DataService::keyMatches(const QByteArray& sent) const {
    const QByteArray expected = _accessKey.toLatin1();
    // Constant time over the expected key, whatever was sent.
    unsigned char difference = sent.size() == expected.size() ? 0 : 1;
    for (qsizetype i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ (i < sent.size() ? sent[i] : 0));
    return difference == 0 && !expected.isEmpty();
}

void DataService::setUpRoutes() {
    const auto apiRequest = [](const QHttpServerRequest& request, const QString& resource, const QString& id) {
        ApiRequest api;
        api.method = request.method();
        api.resource = resource;
        api.id = id;
        api.query = request.url().query(QUrl::FullyEncoded).toUtf8();
        api.body = request.body();
        api.apiKey = headerValue(request, QByteArrayLiteral("X-Api-Key"));
        return api;
    };
    const auto anyMethod = Method::Get | Method::Post | Method::Put | Method::Delete;

    _server->route(QStringLiteral("/"), Method::Get, [](const QHttpServerRequest&, QHttpServerResponder&& responder) {
        writeJson(responder, 200, QByteArrayLiteral(R"({"service":"flottaxis-dataservice","status":"ok"})"));
    });
    _server->route(QStringLiteral("/api-new/v1/<arg>"), anyMethod,
                   [this, apiRequest](const QString& resource, const QHttpServerRequest& request,
                                      QHttpServerResponder&& responder) {
                       receive(apiRequest(request, resource, {}), std::move(responder));
                   });
    _server->route(QStringLiteral("/api-new/v1/<arg>/<arg>"), anyMethod,
                   [this, apiRequest](const QString& resource, const QString& id, const QHttpServerRequest& request,
                                      QHttpServerResponder&& responder) {
                       receive(apiRequest(request, resource, id), std::move(responder));
                   });
    _server->route(QStringLiteral("/images/<arg>/<arg>"), Method::Get,
                   [this](const QString& folder, const QString& fileName, const QHttpServerRequest&,
                          QHttpServerResponder&& responder) { servePicture(folder, fileName, responder); });
    _server->setMissingHandler([](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        const QString path = request.url().path();
        if (path.startsWith(QStringLiteral("/images/")) || path == u"/images")
            writeError(responder, 400, QStringLiteral("Bad picture path"));
        else
            writeError(responder, 404, QStringLiteral("No route for %1").arg(path));
    });
}

void DataService::receive(ApiRequest request, QHttpServerResponder&& responder) {
    _faults.count(request.resource);
    const auto rule = _faults.ruleFor(methodName(request.method), request.resource);
    if (rule && rule->drop) {
        if (QTcpSocket* socket = responder.socket())
            socket->abort();
        return;
    }
    if (rule && rule->stallMs > 0) {
        auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
        QPointer<QTcpSocket> socket = held->socket();
        QTimer::singleShot(rule->stallMs, this,
                           [this, request = std::move(request), held, socket, failStatus = rule->failStatus]() {
                               if (!socket || socket->state() != QAbstractSocket::ConnectedState)
                                   return; // the client gave up or the service was stopped
                               if (failStatus)
                                   writeError(*held, *failStatus, QStringLiteral("Injected failure"));
                               else
                                   respond(request, *held);
                           });
        return;
    }
    if (rule && rule->failStatus) {
        writeError(responder, *rule->failStatus, QStringLiteral("Injected failure"));
        return;
    }
    respond(request, responder);
}

void DataService::respond(const ApiRequest& request, QHttpServerResponder& responder) {
    try {
        if (!keyMatches(request.apiKey))
            throw ServiceError(401, QStringLiteral("Missing or wrong X-Api-Key"));
        const bool images = request.resource == u"IMAGES";
        if (request.body.size() > (images ? _options.maxImageBodyBytes : _options.maxBodyBytes))
            throw ServiceError(413, QStringLiteral("The body is larger than the service accepts"));

        if (images) {
            if (!request.id.isEmpty())
                throw ServiceError(404, QStringLiteral("IMAGES has no records"));
            if (request.method == Method::Post) {
                const QString path = _images->upload(parseBody(request.body));
                writeJson(responder, 201,
                          QByteArray::fromStdString(ordered_json{{"filePath", path.toStdString()}}.dump()));
            } else if (request.method == Method::Delete) {
                _images->remove(parseBody(request.body));
                responder.write(Status::NoContent);
            } else {
                throw ServiceError(405, QStringLiteral("IMAGES takes POST and DELETE"));
            }
            return;
        }

        if (request.resource == u"APPVERSION") {
            if (!request.id.isEmpty() || request.method != Method::Get)
                throw ServiceError(405, QStringLiteral("APPVERSION is read with GET only"));
            const ordered_json version = {{"version_number", _versionNumber.toStdString()},
                                          {"version_date", _versionDate.toStdString()}};
            writeJson(responder, 200, QByteArray::fromStdString(version.dump()));
            return;
        }

        const ResourceInfo* resource = _store->resource(request.resource);
        if (!resource)
            throw ServiceError(404, QStringLiteral("Unknown resource '%1'").arg(request.resource));
        const bool holdsPasswords = resource->has(QLatin1String(PasswordVault::passwordColumn));
        const auto body = [&] {
            ordered_json parsed = parseBody(request.body);
            if (holdsPasswords)
                _vault.prepareEmployee(parsed);
            return parsed;
        };
        const auto answer = [&](int status, ordered_json rows) {
            if (holdsPasswords)
                PasswordVault::strip(rows);
            writeJson(responder, status, QByteArray::fromStdString(rows.dump()));
        };
        if (request.id.isEmpty()) {
            if (request.method == Method::Get && holdsPasswords) {
                QByteArray query = request.query;
                if (resource->has(QLatin1String(PasswordVault::phoneColumn)))
                    query = PasswordVault::cleanPhoneFilter(query);
                const PasswordVault::SplitQuery split = PasswordVault::splitQuery(*resource, query);
                if (split.password) {
                    answerVerified(*resource, split, responder);
                    return;
                }
                answer(200, ordered_json::parse(_store->list(*resource, query)));
            } else if (request.method == Method::Get) {
                writeJson(responder, 200, QByteArray::fromStdString(_store->list(*resource, request.query)));
            } else if (request.method == Method::Post) {
                answer(201, _store->create(*resource, body()));
            } else {
                throw ServiceError(
                    405, QStringLiteral("%1 takes GET and POST; PUT and DELETE need an id").arg(resource->name));
            }
            return;
        }
        if (resource->isView && request.method != Method::Get)
            throw ServiceError(405, QStringLiteral("%1 is a view and cannot be written").arg(resource->name));
        const qlonglong id = parseId(request.id);
        switch (request.method) {
        case Method::Get: {
            const auto row = _store->byId(*resource, id);
            if (!row)
                throw ServiceError(404, QStringLiteral("%1 %2 not found").arg(resource->name).arg(id));
            if (holdsPasswords)
                answer(200, ordered_json::parse(*row));
            else
                writeJson(responder, 200, QByteArray::fromStdString(*row));
            break;
        }
        case Method::Put:
            answer(200, _store->update(*resource, id, body()));
            if (holdsPasswords)
                DemoCredentials::review(_options.dataDir, *_store);
            break;
        case Method::Delete:
            _store->remove(*resource, id);
            if (holdsPasswords)
                DemoCredentials::review(_options.dataDir, *_store);
            responder.write(Status::NoContent);
            break;
        default:
            throw ServiceError(405, QStringLiteral("POST goes to %1 without an id").arg(resource->name));
        }
    } catch (const ServiceError& error) {
        writeError(responder, error.status(), error.message());
    } catch (const std::exception& error) {
        qWarning("flottaxis-dataservice: %s", error.what());
        writeError(responder, 500, QStringLiteral("Internal error of the data service"));
    }
}

void DataService::servePicture(const QString& folder, const QString& fileName, QHttpServerResponder& responder) {
    try {
        if (!_images)
            throw ServiceError(404, QStringLiteral("No picture"));
        const auto picture = _images->read(folder, fileName);
        if (!picture)
            throw ServiceError(404, QStringLiteral("No picture %1/%2").arg(folder, fileName));
        responder.write(picture->bytes, {{"Content-Type", picture->contentType}}, Status::Ok);
    } catch (const ServiceError& error) {
        writeError(responder, error.status(), error.message());
    }
}

void DataService::answerVerified(const ResourceInfo& resource, const PasswordVault::SplitQuery& query,
                                 QHttpServerResponder& responder) {
    // The slow hash runs on a worker thread so that other requests are still served meanwhile.
    auto candidates = std::make_shared<ordered_json>(ordered_json::parse(_store->list(resource, query.rest)));
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    QPointer<QTcpSocket> socket = held->socket();
    const QString password = *query.password;
    QThread* verifier = QThread::create([candidates, password]() {
        ordered_json matching = ordered_json::array();
        for (auto& row : *candidates) {
            const auto stored = row.find(PasswordVault::passwordColumn);
            if (stored != row.end() && PasswordVault::verify(password, *stored))
                matching.push_back(std::move(row));
        }
        *candidates = std::move(matching);
    });
    _verifiers << verifier;
    connect(verifier, &QThread::finished, this, [this, verifier, candidates, held, socket, limit = query.limit]() {
        _verifiers.removeOne(verifier);
        verifier->deleteLater();
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return;
        ordered_json rows = std::move(*candidates);
        if (limit && rows.size() > size_t(*limit))
            rows.erase(rows.begin() + qsizetype(*limit), rows.end());
        PasswordVault::strip(rows);
        writeJson(*held, 200, QByteArray::fromStdString(rows.dump()));
    });
    verifier->start();
}
