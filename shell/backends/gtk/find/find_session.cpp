#include "find/find_session.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "profile/translate.hpp"

namespace qv::shell::gtk {

void FindSession::search(std::string text) {
    text_ = std::move(text);
    closed_ = false;
    ++search_;
    total_ = 0;
    index_ = 0;
    capped_ = false;
    counted_ = false;
    if (text_.empty()) {
        engine_.finish();
        return;
    }
    waiting_.push_back({Kind::search, search_});
    engine_.search(text_);
}

bool FindSession::step(bool forward) {
    if (text_.empty()) return false;
    if (closed_) {
        search(text_);
        return true;
    }
    const auto current = std::ranges::count(waiting_, search_, &Request::search);
    // Dropped, not queued: the engine moves only for steps it was asked for, so the count
    // stays right.
    if (static_cast<std::size_t>(current) >= max_waiting) return true;
    waiting_.push_back({forward ? Kind::next : Kind::previous, search_});
    if (forward) {
        engine_.next();
    } else {
        engine_.previous();
    }
    return true;
}

void FindSession::close() {
    closed_ = true;
    ++search_;
    total_ = 0;
    index_ = 0;
    capped_ = false;
    counted_ = false;
    engine_.finish();
}

void FindSession::page_changed() {
    drop_pending();
}

void FindSession::position_lost() {
    index_ = 0;
}

void FindSession::drop_pending() noexcept {
    waiting_.clear();
}

// The engine reports every match for a new search and one match for a step. It does not
// say which match is current: the session counts its own steps, wrapping as the engine does.
bool FindSession::answered(std::optional<unsigned> count) {
    if (waiting_.empty()) return false;
    const Request request = waiting_.front();
    waiting_.pop_front();
    if (request.search != search_) return false;
    counted_ = true;
    if (!count) {
        total_ = 0;
        index_ = 0;
        capped_ = false;
    } else if (request.kind == Kind::search) {
        capped_ = *count == std::numeric_limits<unsigned>::max();
        total_ = capped_ ? max_matches : *count;
        index_ = total_ > 0 ? 1 : 0;
    } else if (index_ != 0 && !capped_ && total_ > 0) {
        if (request.kind == Kind::next) {
            index_ = index_ % total_ + 1;
        } else {
            index_ = index_ == 1 ? total_ : index_ - 1;
        }
    }
    return true;
}

std::string FindSession::label() const {
    if (text_.empty() || closed_ || !counted_) return "";
    if (total_ == 0) return tr("No matches");
    if (capped_) {
        return fill_names(
            tr_count("More than {count} match", "More than {count} matches", max_matches),
            {{"count", std::to_string(max_matches)}});
    }
    if (index_ == 0) {
        return fill_names(tr_count("{count} match", "{count} matches", total_),
                          {{"count", std::to_string(total_)}});
    }
    // TRANSLATORS: the current match and how many there are.
    return fill_names(tr("{index} of {total}"),
                      {{"index", std::to_string(index_)}, {"total", std::to_string(total_)}});
}

}  // namespace qv::shell::gtk
