/*
 * Serves a data folder over HTTP: a status page, pictures, and a keyed JSON API for rows, image
 * uploads and the app version. checkHead judges a request before its body is read, handle routes
 * it, receive applies the fault rules and respond does the work. Row writes join one open group in
 * the store, and their answers wait in _awaitingCommit until commitWrites has committed it.
 * Password hashing for requests runs on _hashPool and returns to the service's thread through a
 * queued call, so the store is not used from the pool. start has to come before store and seed.
 */
#include "data_service.h"

#include "data_folder_lock.h"
#include "data_store.h"
#include "demo_credentials.h"
#include "image_store.h"
#include "installation_file.h"
#include "service_error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <exception>

using nlohmann::ordered_json;

// Holds values and no references, because a held, stalled or hashing request outlives the call to
// handle that built it.
struct DataService::ApiRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QString resource;
    QString id; // empty: the whole resource
    QByteArray query;
    QByteArray body;
    QByteArray apiKey;
    QList<QByteArray> idempotencyKeys; // every Idempotency-Key field sent
};

namespace {

const QByteArray kJsonType = QByteArrayLiteral("application/json; charset=utf-8");
constexpr int kMaxBodyDepth = 16; // table rows and picture bodies are flat objects

HttpAnswer jsonAnswer(int status, const QByteArray& body) {
    HttpAnswer answer;
    answer.status = status;
    answer.contentType = kJsonType;
    answer.body = body;
    return answer;
}

// The status is repeated in the body, as in {"error":"No picture","status":404}.
HttpAnswer errorAnswer(int status, const QString& message) {
    const ordered_json error = {{"error", message.toStdString()}, {"status", status}};
    return jsonAnswer(status, QByteArray::fromStdString(error.dump()));
}

// Only an error that names the allowed methods gets the Allow header; methodRefusal fills it for
// its 405 answers.
HttpAnswer errorAnswer(const ServiceError& error) {
    HttpAnswer answer = errorAnswer(error.status(), error.message());
    if (!error.allow().isEmpty())
        answer.headers.append({QByteArrayLiteral("Allow"), error.allow()});
    return answer;
}

void writeJson(const HttpResponder& responder, int status, const QByteArray& body) {
    responder.write(jsonAnswer(status, body));
}

void writeError(const HttpResponder& responder, int status, const QString& message) {
    responder.write(errorAnswer(status, message));
}

void writeError(const HttpResponder& responder, const ServiceError& error) {
    responder.write(errorAnswer(error));
}

// A request's failure answered: a ServiceError with its own status and message, anything else as the service's
// internal error (and said on the console).
void writeFailure(const HttpResponder& responder, const std::exception_ptr& failure) {
    try {
        // Rethrowing gives the stored exception its type back, so a failure caught on a pool
        // thread is sorted here just like one thrown in respond.
        std::rethrow_exception(failure);
    } catch (const ServiceError& error) {
        writeError(responder, error);
    } catch (const std::exception& error) {
        qWarning("flottaxis-dataservice: %s", error.what());
        writeError(responder, 500, QStringLiteral("Internal error of the data service"));
    } catch (...) {
        writeError(responder, 500, QStringLiteral("Internal error of the data service"));
    }
}

HttpAnswer noContentAnswer() {
    HttpAnswer answer;
    answer.status = 204;
    answer.contentType = QByteArrayLiteral("application/x-empty");
    return answer;
}

void writeNoContent(const HttpResponder& responder) {
    responder.write(noContentAnswer());
}

// A text from a request as error messages show it: long ones are cut.
QString shown(const QString& text) {
    return text.size() <= 120 ? text : text.left(117) + QStringLiteral("...");
}

// The deepest nesting of arrays and objects in a JSON text, found without parsing it.
int nestingDepth(const QByteArray& text) {
    // Only opening brackets outside strings raise the depth: {"a":[1]} gives 2 and a bare number
    // gives 0.
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skipping the escaped character keeps \" from ending the string; in "a\"[" the
            // bracket is still text and does not count.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = qMax(deepest, ++depth);
            // One level past the limit is enough for parseBody to refuse, so the rest of the text
            // is not scanned.
            if (deepest > kMaxBodyDepth)
                return deepest;
        } else if (c == ']' || c == '}') {
            // Stray closing brackets can take the depth below zero; that does no harm to the
            // check, as the parser stops at the first of them.
            --depth;
        }
    }
    return deepest;
}

// The depth is checked before the parser builds any tree. An empty body passes that check with
// depth 0 and is then refused as malformed by the parser.
ordered_json parseBody(const QByteArray& body) {
    if (nestingDepth(body) > kMaxBodyDepth)
        throw ServiceError(400, QStringLiteral("The body nests deeper than %1 levels").arg(kMaxBodyDepth));
    try {
        return ordered_json::parse(body.begin(), body.end());
    } catch (const ordered_json::parse_error& error) {
        throw ServiceError(400, QStringLiteral("Malformed JSON body: %1").arg(shown(QString::fromUtf8(error.what()))));
    } catch (const ordered_json::out_of_range&) {
        // The parser throws out_of_range for a number too large for a double, such as 1e999. This
        // handler and the parse_error one have to stand before the general one, which is their
        // base class.
        throw ServiceError(400, QStringLiteral("A number in the body is out of range"));
    } catch (const ordered_json::exception&) {
        throw ServiceError(400, QStringLiteral("Malformed JSON body"));
    }
}

qlonglong parseId(const QString& text) {
    // One to sixteen ASCII digits, read as they are checked.
    qlonglong id = !text.isEmpty() && text.size() <= 16 ? 0 : -1;
    for (qsizetype i = 0; id >= 0 && i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A character that is no digit sets -1, which ends the loop and fails the range check;
        // empty and overlong texts start at -1 and skip the loop. Sixteen digits stay far below
        // the limit of qlonglong, so the product cannot overflow. "007" reads as 7, while "0" is
        // refused.
        id = c >= u'0' && c <= u'9' ? id * 10 + (c - u'0') : -1;
    }
    if (id < 1 || id > DataStore::maxId)
        throw ServiceError(400, QStringLiteral("'%1' is not a record id").arg(shown(text)));
    return id;
}

// The methods the service implements, on some route or other; any other one is answered 501 wherever it is sent.
// Method names are case-sensitive.
bool isImplemented(const QByteArray& method) {
    return method == "GET" || method == "HEAD" || method == "POST" || method == "PUT" || method == "DELETE";
}

// Whether an Allow value ("GET, HEAD, POST") names the method.
bool allows(QByteArrayView allow, QByteArrayView method) {
    // Each piece between commas is trimmed and compared whole: "GET, HEAD" gives "GET" and "
    // HEAD", and the second matches once its blank is gone.
    for (qsizetype from = 0; from < allow.size();) {
        qsizetype to = allow.indexOf(',', from);
        if (to < 0)
            to = allow.size();
        if (allow.sliced(from, to - from).trimmed() == method)
            return true;
        from = to + 1;
    }
    return false;
}

QString decoded(QByteArrayView segment) {
    // Without an escape the decoding is the UTF-8 reading alone.
    return segment.contains('%') ? QUrl::fromPercentEncoding(segment.toByteArray()) : QString::fromUtf8(segment);
}

constexpr qsizetype kMaxIdempotencyKey = 255;

// An Idempotency-Key value: an opaque text of printable ASCII, bare or as a quoted string (the draft's form).
QByteArray idempotencyKeyValue(const QList<QByteArray>& fields) {
    const auto refuse = [] {
        return ServiceError(400, QStringLiteral("Idempotency-Key must be one text of 1 to %1 printable ASCII "
                                                "characters, bare or in double quotes")
                                     .arg(kMaxIdempotencyKey));
    };
    // respond and write only ask for a key when at least one field was sent, so this refuses
    // repeated fields.
    if (fields.size() != 1)
        throw refuse();
    const QByteArray& sent = fields.first();
    QByteArray key;
    const bool quoted = sent.size() >= 2 && sent.startsWith('"') && sent.endsWith('"');
    if (quoted) {
        // Runs over the characters between the outer quotes, so an unescaped quote met here would
        // end the text too early and is refused.
        for (qsizetype i = 1; i + 1 < sent.size(); ++i) {
            char c = sent[i];
            if (c == '"')
                throw refuse();
            if (c == '\\') {
                // Steps to the escaped character, which has to lie before the closing quote. In
                // "a\" the backslash would swallow that quote, so c becomes '\0' and the key is
                // refused.
                c = ++i + 1 < sent.size() ? sent[i] : '\0';
                if (c != '"' && c != '\\')
                    throw refuse();
            }
            key += c;
        }
    } else {
        key = sent;
    }
    // The length is measured without the quotes and escapes, so "abc" in quotes and abc bare give
    // the same key and fall under the same limit.
    if (key.isEmpty() || key.size() > kMaxIdempotencyKey)
        throw refuse();
    // Bare, a blank, comma or quote would mean several values joined into one field.
    for (const char c : key)
        if (c < 0x20 || c > 0x7e || (!quoted && (c == ' ' || c == ',' || c == '"')))
            throw refuse();
    return key;
}

QByteArray digest(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

// _vault is built from _options and not from the parameter, which has been moved from by then;
// _options therefore has to be declared before _vault in the class.
DataService::DataService(Options options, QObject* parent)
    : QObject(parent), _options(std::move(options)), _vault(_options.passwordIterations) {
    // Without a set number the pool takes the machine's ideal thread count held between 1 and 4,
    // so sixteen cores still give 4 threads.
    _hashPool.setMaxThreadCount(_options.hashThreads > 0 ? _options.hashThreads
                                                         : qBound(1, QThread::idealThreadCount(), 4));
}

// Pool jobs post their results through this object, so none may still be running when its members
// are destroyed.
DataService::~DataService() {
    stop();
    _hashPool.waitForDone();
}

// Stopping does not drop the store, so it can still be reached after stop; this throws only while
// no start has got as far as creating one.
DataStore& DataService::store() {
    if (!_store)
        throw std::logic_error("The data service has not been started");
    return *_store;
}

bool DataService::isRunning() const {
    return _server != nullptr;
}

int DataService::openConnections() const {
    return _server ? _server->connectionCount() : 0;
}

int DataService::heldBackConnections() const {
    return _server ? _server->heldBackConnections() : 0;
}

QString DataService::baseUrl() const {
    QString host = _options.address.toString();
    if (_options.address.protocol() == QAbstractSocket::IPv6Protocol)
        host = u'[' + host + u']';
    const QString scheme = _options.tls ? QStringLiteral("https") : QStringLiteral("http");
    return QStringLiteral("%1://%2:%3").arg(scheme, host).arg(_port);
}

// Can be called again after a stop, or after a throw on the way to listening: the lock, the
// picture store and the data store are assigned only once they are ready, and those already there
// are kept. While a server exists the call does nothing.
void DataService::start() {
    if (_server)
        return;
    if (_options.dataDir.isEmpty() || !QDir().mkpath(_options.dataDir))
        throw std::runtime_error(QStringLiteral("Cannot use the data folder '%1'").arg(_options.dataDir).toStdString());
    const QDir dir(_options.dataDir);
    // Taken before the files in the folder are read or written, as another service may be using
    // them. Stopping releases the lock, so a restart has to win it again.
    if (!_lock) {
        auto lock = std::make_unique<DataFolderLock>(_options.dataDir);
        lock->publish(QString()); // the previous holder's address, if any, is no longer true
        _lock = std::move(lock);
    }
    // Checked before anything is written: a damaged installation is reported, never replaced.
    const bool initialised = InstallationFile::read(_options.dataDir).has_value();
    if (!_images) {
        auto images = std::make_unique<ImageStore>(dir.filePath(QStringLiteral("images")));
        images->checkFolders();
        _images = std::move(images);
    }
    if (!_store)
        _store = std::make_unique<DataStore>(dir.filePath(QStringLiteral("flottaxis_service.db")), initialised);
    QFile::setPermissions(_options.dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    _stopping = false;
    // The limits are copied so that the server and answerBusy work with the same Retry-After
    // value.
    HttpLimits limits = _options.limits;
    limits.retryAfterSeconds = _options.retryAfterSeconds;
    _server = new HttpServer(
        limits, [this](const HttpRequest& request) { return checkHead(request); },
        [this](HttpRequest&& request, const HttpResponder& responder) { handle(std::move(request), responder); },
        [](int status, const QString& message) { return errorAnswer(status, message); }, this);
    // A restart asks for the port bound the first time, whatever _options.port says, so clients
    // keep their address across a stop and a start.
    const quint16 bound = _server->listen(_options.address, _port ? _port : _options.port, _options.tls);
    if (bound == 0) {
        delete _server;
        _server = nullptr;
        throw std::runtime_error(QStringLiteral("Cannot listen on %1:%2")
                                     .arg(_options.address.toString())
                                     .arg(_port ? _port : _options.port)
                                     .toStdString());
    }
    _port = bound;
    // Published only now, as the address is not known before the port is bound; until then a
    // second service is told that this one is still starting.
    _lock->publish(baseUrl());
    const InstallationFile file = InstallationFile::prepare(_options.dataDir, baseUrl());
    _accessKey = file.accessKey;
    _accessKeyBytes = _accessKey.toLatin1();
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
    // Each value is filled in by itself, so an installation that set only the number keeps it and
    // gets the built-in date. The inner assignment updates the member along with the file.
    if (_versionNumber.isEmpty())
        ini.setValue(QStringLiteral("app_version_number"), _versionNumber = _options.appVersionNumber);
    if (_versionDate.isEmpty())
        ini.setValue(QStringLiteral("app_version_date"), _versionDate = _options.appVersionDate);
    ini.sync();
    QFile::setPermissions(_installationFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void DataService::stop() {
    stopServing();
    _lock.reset(); // a stopped service writes nothing more: another may take the folder
}

// The order matters: the open group is committed while the connections of its waiting answers
// still exist, and only then is the server deleted.
void DataService::stopServing() {
    commitWrites();
    // Deleting the server closes its listening socket and every open connection; stalled answers then
    // find their connection gone and are dropped.
    delete _server;
    _server = nullptr;
    // This waits for the hashing alone. The second halves the jobs have queued run later from the
    // event loop, lower _hashJobs and end at their isConnected check.
    _hashPool.waitForDone();
}

void DataService::stopGracefully(int graceMs) {
    if (!_server || _stopping)
        return;
    _stopping = true;
    // Queued, because finishStop deletes the server, which must not happen while that server is
    // still emitting the signal. The timer leads to the same method; whichever comes first clears
    // _stopping, and the other returns at once.
    connect(_server, &HttpServer::drained, this, &DataService::finishStop, Qt::QueuedConnection);
    QTimer::singleShot(graceMs, this, &DataService::finishStop);
    _server->closeGracefully();
}

void DataService::finishStop() {
    if (!_stopping)
        return;
    _stopping = false;
    stopServing();
    // The checkpoint still works on the database, so the lock is given up only after it, and
    // stopped is emitted last, when the folder is free.
    if (_store)
        _store->checkpoint();
    _lock.reset();
    emit stopped();
}

// Commits the open group first, so that the seed does not become part of it. The rows are copied
// because prepareEmployee changes them; only arrays under the two employee codes go through it, on
// the calling thread.
void DataService::seed(const ordered_json& seed) {
    commitWrites();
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
        // Copies the text between matches and puts a date in place of each one. {today+7} gives
        // the day a week ahead; a bare {today} captures no digits, so toInt gives 0 and the day
        // itself is used. Text that does not fit the pattern stays as written.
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
    // Goes down through lists and objects and replaces the values in a copy. Object keys are not
    // expanded, and numbers, booleans and nulls come back unchanged.
    if (seed.is_array() || seed.is_object()) {
        ordered_json copy = seed;
        for (auto& item : copy)
            item = expandPlaceholders(item, today);
        return copy;
    }
    return seed;
}

bool DataService::keyMatches(const QByteArray& sent) const {
    const QByteArray& expected = _accessKeyBytes;
    const qsizetype size = expected.size();
    const char* key = expected.constData();
    // Constant time over the expected key, whatever was sent (its length aside, which is no secret).
    unsigned char difference = 0;
    if (sent.size() == size) {
        // Eight bytes at a time, then the rest.
        const char* given = sent.constData();
        // words collects the differences of all blocks and the loop never ends early, so the time
        // does not show where a mismatch lies. A key of 20 bytes takes two blocks and then four
        // single bytes. memcpy is used because the bytes need not be aligned for a quint64.
        quint64 words = 0;
        qsizetype i = 0;
        for (; i + 8 <= size; i += 8) {
            quint64 a, b;
            std::memcpy(&a, key + i, 8);
            std::memcpy(&b, given + i, 8);
            words |= a ^ b;
        }
        for (; i < size; ++i)
            difference |= static_cast<unsigned char>(key[i] ^ given[i]);
        difference |= words != 0 ? 1 : 0;
    } else {
        difference = 1;
        for (qsizetype i = 0; i < size; ++i)
            difference |= static_cast<unsigned char>(key[i] ^ (i < sent.size() ? sent[i] : 0));
    }
    // The size test keeps an empty key from matching an empty header, as it otherwise would before
    // start has loaded the access key.
    return difference == 0 && size > 0;
}

// Splits the path while it is still encoded and decodes the single segments afterwards, so an
// escaped slash (%2F) stays inside its name and does not make another segment.
DataService::Route DataService::route(const QByteArray& rawPath) {
    Route route;
    if (rawPath == "/") {
        route.kind = Route::Kind::Status;
        return route;
    }
    // The segments between slashes; a path of more than five leads nowhere.
    constexpr qsizetype kMostSegments = 5;
    QByteArrayView segments[kMostSegments];
    qsizetype count = 0;
    const QByteArrayView path(rawPath);
    // The leading slash gives an empty first segment: /api-new/v1/EM01/7 becomes "", "api-new",
    // "v1", "EM01" and "7", which is the full five. A sixth segment returns the route before any
    // kind is set.
    for (qsizetype from = 0;;) {
        if (count == kMostSegments)
            return route;
        const qsizetype to = path.indexOf('/', from);
        segments[count++] = path.sliced(from, (to < 0 ? path.size() : to) - from);
        if (to < 0)
            break;
        from = to + 1;
    }
    // Refuses empty names: /api-new/v1/EM01/ has an empty fifth segment and so is not read as the
    // whole resource.
    const auto filled = [&](qsizetype from) {
        for (qsizetype i = from; i < count; ++i)
            if (segments[i].isEmpty())
                return false;
        return true;
    };
    if ((count == 4 || count == 5) && segments[0].isEmpty() && segments[1] == "api-new" && segments[2] == "v1" &&
        filled(3)) {
        route.kind = Route::Kind::Api;
        route.first = decoded(segments[3]);
        if (count == 5)
            route.second = decoded(segments[4]);
    } else if (count == 4 && segments[0].isEmpty() && segments[1] == "images" && filled(2)) {
        route.kind = Route::Kind::Picture;
        route.first = decoded(segments[2]);
        route.second = decoded(segments[3]);
    }
    return route;
}

// The reference points into a cache of one entry and changes with the next different path.
// checkHead is done with it before it returns, while handle takes a copy.
const DataService::Route& DataService::routeOf(const QByteArray& rawPath) const {
    // A request's head is checked, then the request handled: the second asks for the route of the same path.
    if (!_lastRoute || _lastRoute->first != rawPath)
        _lastRoute.emplace(rawPath, route(rawPath));
    return _lastRoute->second;
}

// Answers nothing when the method is allowed. A path or resource that does not exist gives 404
// before the method is looked at; 405 is left for targets that exist. checkHead, handle and
// respond all ask here, so they judge by the same rules.
std::optional<ServiceError> DataService::methodRefusal(const Route& route, const QByteArray& method) const {
    const ResourceInfo* resource = nullptr;
    const char* allow = "GET, HEAD";
    switch (route.kind) {
    case Route::Kind::Status:
    case Route::Kind::Picture:
        break;
    case Route::Kind::Missing:
        return ServiceError(404, QStringLiteral("No route for this path"));
    case Route::Kind::Api:
        if (route.first == u"IMAGES" || route.first == u"APPVERSION") {
            if (!route.second.isEmpty())
                return ServiceError(404, QStringLiteral("%1 has no records").arg(route.first));
            if (route.first == u"IMAGES")
                allow = "POST, DELETE";
            break;
        }
        // IMAGES and APPVERSION have left the switch by now with resource still null, which is how
        // the messages below tell them from tables and views.
        resource = _store ? _store->resource(route.first) : nullptr;
        if (!resource)
            return ServiceError(404, QStringLiteral("Unknown resource '%1'").arg(shown(route.first)));
        // A view keeps the GET, HEAD it started with. For a table the id decides: without one rows
        // are listed or created, with one a single row is read, changed or removed.
        if (!resource->isView)
            allow = route.second.isEmpty() ? "GET, HEAD, POST" : "GET, HEAD, PUT, DELETE";
        break;
    }
    if (allows(allow, method))
        return std::nullopt;
    // The test for a missing resource has to stay ahead of the branches that read resource->isView
    // and resource->name.
    QString refusal;
    if (route.kind == Route::Kind::Status)
        refusal = QStringLiteral("/ takes GET and HEAD");
    else if (route.kind == Route::Kind::Picture)
        refusal = QStringLiteral("Pictures are read with GET and HEAD; IMAGES uploads and removes them");
    else if (!resource)
        refusal = route.first == u"IMAGES" ? QStringLiteral("IMAGES takes POST and DELETE")
                                           : QStringLiteral("APPVERSION is read with GET and HEAD only");
    else if (resource->isView)
        refusal = QStringLiteral("%1 is a view and cannot be written").arg(resource->name);
    else if (route.second.isEmpty())
        refusal = QStringLiteral("%1 takes GET and POST; PUT and DELETE need an id").arg(resource->name);
    else
        refusal = QStringLiteral("POST goes to %1 without an id").arg(resource->name);
    // The text that decided the refusal is also sent as the Allow header, so the two cannot
    // disagree.
    return ServiceError(405, refusal, QByteArray(allow));
}

// Works from the method, path and headers alone, as the body has not been read yet. A verdict
// without a refusal lets the request go on to handle; it does not mean that the request will
// succeed.
HttpServer::HeadVerdict DataService::checkHead(const HttpRequest& request) const {
    HttpServer::HeadVerdict verdict;
    if (!isImplemented(request.method)) {
        verdict.refusal = errorAnswer(501, QStringLiteral("The service does not implement the method %1")
                                               .arg(shown(QString::fromLatin1(request.method))));
        verdict.smallAnswer = true;
        return verdict;
    }
    const Route& target = routeOf(request.path);
    const bool images = target.kind == Route::Kind::Api && target.first == u"IMAGES";
    verdict.bodyLimit = images ? _options.maxImageBodyBytes : _options.maxBodyBytes;
    const bool keyed = keyMatches(request.header("X-Api-Key"));
    // Only reads answer with what the store or a picture holds; anything else (a status, a refusal, a write's
    // row, whose body was held to the budget) is small.
    const bool reads = (request.method == "GET" || request.method == "HEAD") &&
                       (target.kind == Route::Kind::Picture || (target.kind == Route::Kind::Api && keyed)) &&
                       !methodRefusal(target, request.method);
    verdict.smallAnswer = !reads;
    // Without a body there is nothing to hold off, so even a request with a wrong key or path goes
    // on, and handle or respond gives the refusal.
    if (!request.announcesBody())
        return verdict;
    // A body is read only for a client that holds the key, on a route that takes one with this method, and
    // announces a size the service accepts.
    if (!keyed) {
        // The key comes first, so a body sent without it gets 401 whatever the path, method or
        // size.
        verdict.refusal = errorAnswer(401, QStringLiteral("Missing or wrong X-Api-Key"));
    } else if (target.kind == Route::Kind::Missing) {
        verdict.refusal = errorAnswer(
            404, QStringLiteral("No route takes a body at %1").arg(shown(QUrl::fromPercentEncoding(request.path))));
    } else if (const std::optional<ServiceError> refusal = methodRefusal(target, request.method)) {
        verdict.refusal = errorAnswer(*refusal);
    } else if (request.announcedLength > verdict.bodyLimit) {
        verdict.refusal = errorAnswer(413, QStringLiteral("The body is larger than the service accepts"));
    }
    return verdict;
}

void DataService::handle(HttpRequest&& request, const HttpResponder& responder) {
    // HEAD is the GET without its body: the HTTP layer leaves the body out.
    if (request.method == "HEAD")
        request.method = QByteArrayLiteral("GET");
    const Route target = routeOf(request.path);
    switch (target.kind) {
    case Route::Kind::Status:
    case Route::Kind::Picture:
        if (const std::optional<ServiceError> refusal = methodRefusal(target, request.method))
            writeError(responder, *refusal);
        else if (target.kind == Route::Kind::Status)
            writeJson(responder, 200, QByteArrayLiteral(R"({"service":"flottaxis-dataservice","status":"ok"})"));
        else
            servePicture(target.first, target.second, responder);
        return;
    case Route::Kind::Api: {
        ApiRequest api;
        api.method = request.method;
        api.target = request.target;
        // Fields of the same name are all collected, because idempotencyKeyValue has to see
        // repeats in order to refuse them. The length is compared first, which skips most other
        // headers without a text comparison.
        for (const auto& [name, value] : request.headers)
            if (name.size() == 15 && name.compare("Idempotency-Key", Qt::CaseInsensitive) == 0)
                api.idempotencyKeys << value;
        api.resource = target.first;
        api.id = target.second;
        api.query = request.query;
        api.body = std::move(request.body);
        api.apiKey = request.header("X-Api-Key");
        receive(std::move(api), responder);
        return;
    }
    case Route::Kind::Missing:
        break;
    }
    // Only paths without a route get here. One under /images that does not have exactly a folder
    // and a file name, such as /images/a, is a bad picture path (400); the rest are unknown (404).
    const QString path = QUrl::fromPercentEncoding(request.path);
    if (path.startsWith(QStringLiteral("/images/")) || path == u"/images")
        writeError(responder, 400, QStringLiteral("Bad picture path"));
    else
        writeError(responder, 404, QStringLiteral("No route for %1").arg(shown(path)));
}

void DataService::receive(ApiRequest request, const HttpResponder& responder) {
    _faults.count(request.resource);
    _faults.keepBody(request.method, request.resource, request.body);
    const auto rule = _faults.ruleFor(request.method, request.resource);
    // Only the first fitting part of a rule applies: drop, then held, then a stall, then a plain
    // failure. Held and stalled requests take failStatus with them and fail with it once they are
    // let go; without one they go on to respond.
    if (rule && rule->drop) {
        responder.abort();
        return;
    }
    if (rule && rule->held) {
        // Copied first, because the lambda below moves the request away and the order in which a
        // call's arguments are evaluated is not fixed.
        const QByteArray method = request.method;
        const QString resource = request.resource;
        _faults.keepHeld(method, resource,
                         [this, request = std::move(request), responder, failStatus = rule->failStatus] {
                             if (!responder.isConnected())
                                 return;
                             if (failStatus)
                                 writeError(responder, *failStatus, QStringLiteral("Injected failure"));
                             else
                                 respond(request, responder);
                         });
        return;
    }
    // With this object as the timer's context, the callback is dropped if the service is destroyed
    // before the time is up.
    if (rule && rule->stallMs > 0) {
        QTimer::singleShot(rule->stallMs, this,
                           [this, request = std::move(request), responder, failStatus = rule->failStatus]() {
                               if (!responder.isConnected())
                                   return; // the client gave up or the service was stopped
                               if (failStatus)
                                   writeError(responder, *failStatus, QStringLiteral("Injected failure"));
                               else
                                   respond(request, responder);
                           });
        return;
    }
    if (rule && rule->failStatus) {
        writeError(responder, *rule->failStatus, QStringLiteral("Injected failure"));
        return;
    }
    respond(request, responder);
}

void DataService::respond(const ApiRequest& request, const HttpResponder& responder) {
    try {
        // Checked here for every API request, since checkHead refuses for the key only when a body
        // is announced.
        if (!keyMatches(request.apiKey))
            throw ServiceError(401, QStringLiteral("Missing or wrong X-Api-Key"));
        // The target is rebuilt from the request and judged again, as a bodiless request has not
        // been refused for its method yet, and a delayed one arrives here later.
        Route target;
        target.kind = Route::Kind::Api;
        target.first = request.resource;
        target.second = request.id;
        if (const std::optional<ServiceError> refusal = methodRefusal(target, request.method))
            throw *refusal;
        // A read sees only what is durable and acknowledged: the writes before it are committed first.
        if (request.method == "GET")
            commitWrites();
        const bool images = request.resource == u"IMAGES";
        if (request.body.size() > (images ? _options.maxImageBodyBytes : _options.maxBodyBytes))
            throw ServiceError(413, QStringLiteral("The body is larger than the service accepts"));

        if (images) {
            if (request.method == "POST") {
                // The kept answer is looked up before the upload, so a repeated request gets the
                // first path again and no second picture is stored. It goes through acknowledge
                // because it may itself still belong to the open group.
                const std::optional<IdempotencyKey> key = idempotencyKey(request);
                if (const auto kept = key ? _store->keptAnswer(*key) : std::nullopt) {
                    acknowledge(responder, jsonAnswer(kept->status, kept->body));
                    return;
                }
                const QString path = _images->upload(parseBody(request.body));
                const QByteArray body =
                    QByteArray::fromStdString(ordered_json{{"filePath", path.toStdString()}}.dump());
                // Only a keyed upload writes to the store and needs a group. Without a key the
                // answer goes out at once, unless other writes already hold a group open.
                if (key) {
                    openGroup();
                    _store->keepAnswer(*key, {201, body});
                }
                acknowledge(responder, jsonAnswer(201, body));
            } else {
                _images->remove(parseBody(request.body));
                writeNoContent(responder);
            }
            return;
        }

        if (request.resource == u"APPVERSION") {
            const ordered_json version = {{"version_number", _versionNumber.toStdString()},
                                          {"version_date", _versionDate.toStdString()}};
            writeJson(responder, 200, QByteArray::fromStdString(version.dump()));
            return;
        }

        const ResourceInfo* resource = _store->resource(request.resource); // known: methodRefusal looked
        static const QString passwordColumn = QString::fromLatin1(PasswordVault::passwordColumn);
        const bool holdsPasswords = resource->has(passwordColumn);
        if (request.id.isEmpty()) {
            if (request.method == "GET" && holdsPasswords) {
                QByteArray query = request.query;
                if (resource->has(QLatin1String(PasswordVault::phoneColumn)))
                    query = PasswordVault::cleanPhoneFilter(query);
                // The password cannot be compared in the query, since the rows hold hashes. It is
                // split off, and answerVerified tests the rows that the rest of the query finds.
                const PasswordVault::SplitQuery split = PasswordVault::splitQuery(*resource, query);
                if (split.password) {
                    answerVerified(*resource, split, responder);
                    return;
                }
                // The hashes are left out as the rows are written: no tree of the answer to strip.
                writeJson(responder, 200, _store->listBody(*resource, query, &PasswordVault::isPasswordColumn));
            } else if (request.method == "GET") {
                writeJson(responder, 200, _store->listBody(*resource, request.query));
            } else {
                // Looked up before the body is parsed, so a repeat skips both the parsing and the
                // password hash. For a first attempt, write builds the key again and hands it to
                // the store with the row.
                if (const std::optional<IdempotencyKey> key = idempotencyKey(request)) {
                    if (const auto kept = _store->keptAnswer(*key)) {
                        acknowledge(responder, jsonAnswer(kept->status, kept->body));
                        return;
                    }
                }
                write(request, parseBody(request.body), responder);
            }
            return;
        }
        const qlonglong id = parseId(request.id);
        if (request.method == "GET") {
            const auto row =
                _store->byIdBody(*resource, id, holdsPasswords ? &PasswordVault::isPasswordColumn : nullptr);
            if (!row)
                throw ServiceError(404, QStringLiteral("%1 %2 not found").arg(resource->name).arg(id));
            writeJson(responder, 200, *row);
        } else if (request.method == "PUT") {
            write(request, parseBody(request.body), responder);
        } else {
            // Opened before the removal, so that the removal belongs to the group and acknowledge
            // holds the 204 back until the commit.
            openGroup();
            _store->remove(*resource, id);
            acknowledge(responder, noContentAnswer());
            if (holdsPasswords) {
                commitWrites(); // the demo's password file follows only what is stored
                DemoCredentials::review(_options.dataDir, *_store);
            }
        }
    } catch (...) {
        writeFailure(responder, std::current_exception());
    }
}

// A create (POST) or update (PUT) of a row; a password in it is hashed on the pool before the row is written.
void DataService::write(const ApiRequest& request, ordered_json body, const HttpResponder& responder) {
    // Runs either at once or after the pool has hashed, when write has long returned. It therefore
    // holds copies of the request and responder, looks the resource up anew and answers its own
    // failures, as the try block in respond no longer surrounds it.
    const auto store = [this, request, responder](ordered_json prepared) {
        try {
            const ResourceInfo* resource = _store->resource(request.resource);
            if (!resource)
                throw ServiceError(404, QStringLiteral("Unknown resource '%1'").arg(shown(request.resource)));
            const bool holdsPasswords = resource->has(QLatin1String(PasswordVault::passwordColumn));
            // Password columns are stripped before the text is made, so neither the answer nor
            // what is kept of it under a key holds a hash.
            const auto answerOf = [holdsPasswords, &request](ordered_json row) {
                if (holdsPasswords)
                    PasswordVault::strip(row);
                return KeptAnswer{request.method == "POST" ? 201 : 200, QByteArray::fromStdString(row.dump())};
            };
            // Only a create honours the key; on a PUT the header is ignored.
            const std::optional<IdempotencyKey> key = request.method == "POST" ? idempotencyKey(request) : std::nullopt;
            openGroup();
            // With a key, the store is handed answerOf and returns the finished answer. The other
            // two paths apply it here to the row they get back, so all three give the same form of
            // body.
            const KeptAnswer answer =
                key ? _store->create(*resource, prepared, *key, answerOf)
                    : answerOf(request.method == "POST" ? _store->create(*resource, prepared)
                                                        : _store->update(*resource, parseId(request.id), prepared));
            acknowledge(responder, jsonAnswer(answer.status, answer.body));
            if (holdsPasswords && request.method == "PUT") {
                commitWrites();
                DemoCredentials::review(_options.dataDir, *_store);
            }
        } catch (...) {
            writeFailure(responder, std::current_exception());
        }
    };
    const ResourceInfo* resource = _store->resource(request.resource);
    if (!resource || !resource->has(QLatin1String(PasswordVault::passwordColumn))) {
        store(std::move(body));
        return;
    }
    // Without a password there is nothing slow to do, so the body is prepared on this thread and
    // does not take a place in the hashing queue.
    if (!body.is_object() || !body.contains(PasswordVault::passwordColumn)) {
        _vault.prepareEmployee(body);
        store(std::move(body));
        return;
    }
    // Shared, because the job on the pool and its second half both need the same body and failure,
    // and std::function only takes callables that can be copied. The two never use them at once:
    // the second half is queued only when the first has ended.
    auto prepared = std::make_shared<ordered_json>(std::move(body));
    auto failure = std::make_shared<std::exception_ptr>();
    const PasswordVault vault = _vault;
    const bool queued = runHashing(
        [vault, prepared, failure] {
            // An exception must not leave a pool thread, so it is stored and answered by
            // writeFailure back on the service's thread.
            try {
                vault.prepareEmployee(*prepared);
            } catch (...) {
                *failure = std::current_exception();
            }
        },
        [store, prepared, failure, responder] {
            if (!responder.isConnected())
                return; // the client left before the hash was ready: nothing was acknowledged, nothing is written
            if (*failure) {
                writeFailure(responder, *failure);
                return;
            }
            store(std::move(*prepared));
        });
    // When the queue is full neither function runs, so this is the only answer the request gets.
    if (!queued)
        answerBusy(responder);
}

std::optional<IdempotencyKey> DataService::idempotencyKey(const ApiRequest& request) {
    if (request.idempotencyKeys.isEmpty())
        return std::nullopt;
    // The access key and the body go in as SHA-256 digests of 64 hex characters each, so the
    // record's size does not grow with the body and does not hold the access key itself.
    IdempotencyKey key;
    key.key = idempotencyKeyValue(request.idempotencyKeys);
    key.owner = digest(request.apiKey);
    key.method = request.method;
    key.target = request.target;
    key.bodyDigest = digest(request.body);
    return key;
}

// Each opened group posts one commit. If a read has committed the group earlier, the posted call
// finds none open and returns, or closes a newer group somewhat sooner.
void DataService::openGroup() {
    if (_store->inGroup())
        return;
    _store->beginGroup();
    // Posted, so it runs once the requests that arrived with this one have been read and written too.
    QMetaObject::invokeMethod(this, &DataService::commitWrites, Qt::QueuedConnection);
}

// Has to be called after openGroup and the write. The answer then waits for the commit, so no
// client is told of a row that a failing commit would lose; with no group open it goes out at
// once.
void DataService::acknowledge(const HttpResponder& responder, const HttpAnswer& answer) {
    if (_store && _store->inGroup())
        _awaitingCommit.emplace_back(responder, answer);
    else
        responder.write(answer);
}

void DataService::commitWrites() {
    if (!_store || !_store->inGroup())
        return;
    // The list is emptied before the commit, so these answers are sent once, whether the commit
    // succeeds or fails, and the next group starts with none.
    std::vector<std::pair<HttpResponder, HttpAnswer>> waiting = std::exchange(_awaitingCommit, {});
    try {
        _store->commitGroup();
    } catch (const std::exception& error) {
        qWarning("flottaxis-dataservice: %s", error.what());
        // The group stands or falls as a whole: when the commit fails, each waiting client gets a
        // 500 in place of its prepared success.
        for (const auto& [responder, answer] : waiting)
            writeError(responder, 500, QStringLiteral("The write could not be stored"));
        return;
    }
    for (const auto& [responder, answer] : waiting)
        responder.write(answer);
}

// _hashJobs counts jobs that wait, run or have yet to run their second half. It changes only on
// the service's thread, here and in the queued call, so it needs no lock. With a limit of 2, a
// third job is refused until one of the others has come back.
bool DataService::runHashing(std::function<void()> work, std::function<void()> then) {
    if (_hashJobs >= _options.hashQueueLimit)
        return false;
    ++_hashJobs;
    // work runs on a pool thread and must not touch the service; then is queued to the service's
    // thread, where it may use the store. mutable lets then be moved on, as the captures would
    // otherwise be const and be copied.
    _hashPool.start([this, work = std::move(work), then = std::move(then)]() mutable {
        work();
        QMetaObject::invokeMethod(
            this,
            [this, then = std::move(then)] {
                --_hashJobs;
                then();
            },
            Qt::QueuedConnection);
    });
    return true;
}

void DataService::answerBusy(const HttpResponder& responder) const {
    HttpAnswer answer = errorAnswer(503, QStringLiteral("The service is busy checking passwords; try again shortly"));
    answer.headers.append({QByteArrayLiteral("Retry-After"), QByteArray::number(_options.retryAfterSeconds)});
    responder.write(answer);
}

void DataService::servePicture(const QString& folder, const QString& fileName, const HttpResponder& responder) {
    try {
        if (!_images)
            throw ServiceError(404, QStringLiteral("No picture"));
        const auto picture = _images->read(folder, fileName);
        if (!picture)
            throw ServiceError(404, QStringLiteral("No picture %1/%2").arg(folder, fileName));
        // The picture is not read into memory here: the answer carries its file and size in place
        // of a body.
        HttpAnswer answer;
        answer.contentType = picture->contentType;
        answer.bodyFile = picture->file;
        answer.bodyFileSize = picture->size;
        responder.write(answer);
    } catch (const ServiceError& error) {
        writeError(responder, error);
    }
}

void DataService::answerVerified(const ResourceInfo& resource, const PasswordVault::SplitQuery& query,
                                 const HttpResponder& responder) {
    // The slow hash runs on the pool so that other requests are still served meanwhile.
    const QByteArray listed = _store->listBody(resource, query.rest);
    auto candidates = std::make_shared<ordered_json>(ordered_json::parse(listed.begin(), listed.end()));
    const QString password = *query.password;
    const PasswordVault vault = _vault;
    // The job gets its own copies of the password and the vault, so it uses no member of the
    // service while other requests are handled.
    const bool queued =
        runHashing([vault, candidates, password]() { *candidates = vault.matching(password, std::move(*candidates)); },
                   [candidates, responder, limit = query.limit]() {
                       if (!responder.isConnected())
                           return;
                       // The limit counts rows that match the password, so it is applied only now:
                       // with a limit of 1 and the match in third place, cutting the list earlier
                       // would have lost it. The hashes are stripped last, as matching needed
                       // them.
                       ordered_json rows = std::move(*candidates);
                       if (limit && rows.size() > size_t(*limit))
                           rows.erase(rows.begin() + qsizetype(*limit), rows.end());
                       PasswordVault::strip(rows);
                       writeJson(responder, 200, QByteArray::fromStdString(rows.dump()));
                   });
    if (!queued)
        answerBusy(responder);
}
