#include "core/utils/text_share.h"

namespace {
// Longer texts (an address, a note) seldom repeat exactly and cost more to compare than to make.
constexpr std::size_t kLongestShared = 48;
// The texts kept per column, and the first rows that tell whether a column's texts repeat: at least one in four.
constexpr std::size_t kSharedPerColumn = 256;
constexpr int kTrialRows = 64;
} // namespace

QString TextShare::text(std::size_t column, std::string_view key, std::string_view bytes) {
    const auto made = [bytes] { return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())); };
    if (bytes.size() > kLongestShared)
        return made();
    if (column >= _columns.size())
        _columns.resize(column + 1);
    Column& shared = _columns[column];
    if (shared.key != key) { // another column in this place: what was learnt of the one before does not hold
        shared = Column{};
        shared.key = key;
    }
    if (shared.off)
        return made();
    ++shared.looked;
    if (std::string_view(shared.lastBytes) == bytes && !shared.lastBytes.empty()) {
        ++shared.found;
        return shared.last;
    }
    if (const auto found = shared.seen.find(bytes); found != shared.seen.end()) {
        ++shared.found;
        shared.lastBytes.assign(bytes);
        shared.last = found->second;
        return found->second;
    }
    QString text = made();
    shared.lastBytes.assign(bytes);
    shared.last = text;
    if (shared.looked >= kTrialRows && shared.found * 4 < shared.looked) {
        shared.off = true;
        shared.seen = {};
    } else if (shared.seen.size() < kSharedPerColumn) {
        shared.seen.emplace(std::string(bytes), text);
    }
    return text;
}
