// The count a find bar shows, kept apart from the engine that finds. Every request to the
// engine is answered once, in the order sent, by a count or by "not found", and nothing in
// an answer says which request it is for: the session pairs each answer with the oldest
// request still waiting and drops the answers of searches the user has since cleared or
// closed, so a late answer never lands on the search shown now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace qv::shell::gtk {

// The engine's side: each call is answered later through FindSession::answered().
class FindEngine {
  public:
    virtual ~FindEngine() = default;
    virtual void search(const std::string& text) = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    // Hides the highlights; answers still on their way are not recalled.
    virtual void finish() = 0;
};

class FindSession {
  public:
    // Counting stops here, so a search costs at most this many matches however long the page.
    static constexpr unsigned max_matches = 1000;
    // Steps sent but not answered at most: a key held down on a slow page queues no more.
    static constexpr std::size_t max_waiting = 32;

    explicit FindSession(FindEngine& engine) : engine_(engine) {}

    // Searches for `text` afresh; an empty text ends the search.
    void search(std::string text);
    // The next or previous match; after close(), the text is searched afresh. False when
    // there is no text to search for.
    bool step(bool forward);
    // The bar closed: the highlights go and pending answers are dropped; the text stays.
    void close();
    // A new document: answers for the old one may never come.
    void page_changed();
    // The page's selection moved (a click): the current match's number is unknown.
    void position_lost();
    // The engine's answer to the oldest request: a count, or nullopt for "not found". True
    // when it was for the search shown now.
    bool answered(std::optional<unsigned> count);

    [[nodiscard]] const std::string& text() const noexcept { return text_; }
    // "" (no search, or no count yet), "No matches", "3 matches", "2 of 3" or "More than 1000
    // matches".
    [[nodiscard]] std::string label() const;

  private:
    enum class Kind { search, next, previous };
    struct Request {
        Kind kind;
        std::uint64_t search;  // the search it was sent for
    };

    void drop_pending() noexcept;

    FindEngine& engine_;
    std::string text_;
    // Numbers the searches; a request for an earlier one is stale.
    std::uint64_t search_ = 0;
    std::deque<Request> waiting_;
    unsigned total_ = 0;
    unsigned index_ = 0;  // 1-based; 0 while unknown
    bool capped_ = false;
    // The search shown now has its count.
    bool counted_ = false;
    // Closed since the last search: the engine shows nothing to step from.
    bool closed_ = false;
};

}  // namespace qv::shell::gtk
