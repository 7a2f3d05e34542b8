#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// Faults that tests ask the service to show for requests to one resource (the first path segment after
// /api-new/v1/, e.g. "EN01_ENGAGEMENTS" or "IMAGES"), and the count of requests received per resource.
// The last body per method and resource can be kept, so that a test can check what a client sent.
// A failure may be narrowed to one method ("DELETE"), so that a test can fail one step of several on a resource;
// such a rule wins over the resource's own for that method.
class DataServiceFaults {
public:
    struct Rule {
        int stallMs = 0;               // answer only after this long
        std::optional<int> failStatus; // answer with this status and a JSON error
        bool drop = false;             // abort the connection without answering
        bool held = false;             // answer only at release() (method-narrowed rules only)
    };

    void stall(const QString& resource, int ms) { _rules[resource].stallMs = ms; }
    void stall(const QByteArray& method, const QString& resource, int ms) {
        _rules[narrowed(method, resource)].stallMs = ms;
    }
    void failWith(const QString& resource, int status) { _rules[resource].failStatus = status; }
    void failWith(const QByteArray& method, const QString& resource, int status) {
        _rules[narrowed(method, resource)].failStatus = status;
    }
    void dropConnection(const QString& resource) { _rules[resource].drop = true; }
    // Holds the requests of the method to the resource unanswered until release(): a stall whose end the test
    // chooses. release() answers the held ones at once (those whose client is still there, with the rule's failure
    // when it has one) and holds no more.
    void hold(const QByteArray& method, const QString& resource) { _rules[narrowed(method, resource)].held = true; }
    void release(const QByteArray& method, const QString& resource) {
        const QString key = narrowed(method, resource);
        _rules[key].held = false;
        const QList<std::function<void()>> answers = _held.take(key);
        for (const auto& answer : answers)
            answer();
    }
    // Every held request, whatever its method and resource.
    void release() {
        for (Rule& rule : _rules)
            rule.held = false;
        const auto held = std::exchange(_held, {});
        for (const QList<std::function<void()>>& answers : held)
            for (const auto& answer : answers)
                answer();
    }
    // Requests held so far and not released, for a resource, or in all.
    int heldCount(const QByteArray& method, const QString& resource) const {
        return int(_held.value(narrowed(method, resource)).size());
    }
    int heldCount() const {
        int count = 0;
        for (const QList<std::function<void()>>& answers : _held)
            count += int(answers.size());
        return count;
    }
    // The service's part: the answer of a held request, run by release().
    void keepHeld(const QByteArray& method, const QString& resource, std::function<void()> answer) {
        _held[narrowed(method, resource)].append(std::move(answer));
    }
    void clear() {
        _rules.clear();
        _held.clear();
    }

    std::optional<Rule> ruleFor(const QByteArray& method, const QString& resource) const {
        if (_rules.isEmpty()) // the way of every request but a test's
            return std::nullopt;
        const auto it = _rules.constFind(narrowed(method, resource));
        if (it != _rules.constEnd())
            return *it;
        return ruleFor(resource);
    }
    std::optional<Rule> ruleFor(const QString& resource) const {
        const auto it = _rules.constFind(resource);
        if (it == _rules.constEnd())
            return std::nullopt;
        return *it;
    }

    void count(const QString& resource) {
        ++_counts[resource];
        ++_total;
    }
    // Requests received for a resource; an empty name gives every request to /api-new/v1/.
    int requestCount(const QString& resource = {}) const {
        return resource.isEmpty() ? _total : _counts.value(resource);
    }
    // Once asked for, the body of the last request of each method to each resource, as it arrived (picture uploads
    // excepted). Off by default: a service keeps no scrambled password it was sent.
    void keepBodies(bool on) {
        _keepBodies = on;
        _bodies.clear();
    }
    void keepBody(const QByteArray& method, const QString& resource, const QByteArray& body) {
        if (_keepBodies && resource != QLatin1String("IMAGES"))
            _bodies[narrowed(method, resource)] = body;
    }
    QByteArray lastBody(const QByteArray& method, const QString& resource) const {
        return _bodies.value(narrowed(method, resource));
    }
    void resetCounts() {
        _counts.clear();
        _total = 0;
    }

private:
    static QString narrowed(const QByteArray& method, const QString& resource) {
        return QString::fromLatin1(method.toUpper()) + u' ' + resource;
    }

    QHash<QString, Rule> _rules;
    QHash<QString, int> _counts;
    QHash<QString, QByteArray> _bodies;
    QHash<QString, QList<std::function<void()>>> _held;
    bool _keepBodies = false;
    int _total = 0;
};
