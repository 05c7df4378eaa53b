#pragma once
// irigmond's lines on standard error. Under systemd, when standard error is
// the journal, each line starts with its priority ("<4>") and the journal adds
// time and name; elsewhere lines read "irigmond: ..." and events carry the
// local time. Each line is one write, so lines never mix.

#include "service/service_events.h"

#include <string_view>

class TEventOutput {
public:
    // Decides once whether the descriptor is the journal (JOURNAL_STREAM names
    // its device and inode).
    explicit TEventOutput(int fd);

    // A message about the program itself (start, stop, settings).
    void Message(EEventLevel level, std::string_view text) const;
    // An event of the session, with its time when not in the journal.
    void Event(EEventLevel level, std::string_view text) const;

    bool ToJournal() const { return journal_; }

private:
    void Write(EEventLevel level, std::string_view text, bool withTime) const;

    int fd_;
    bool journal_ = false;
};

// Whether JOURNAL_STREAM ("device:inode") describes the open file `fd`.
bool IsJournalStream(int fd, const char* journalStream);
