/*
 * Hands out file names numbered from the first number remembered for the key; the name generator
 * shares a counter, the last number used and any caught error with its sequence, so Taken and
 * RethrowNaming see what naming did.
 */
#include "engine/FreeNames.h"

TNameNumbers::Sequence::Sequence(TNameNumbers& Numbers, std::string Key, Candidate Make, std::string Folder,
                                 bool KeepEqual)
    : numbers_(Numbers), key_(std::move(Key)), state_(std::make_shared<State>())
{
    const auto known = numbers_.next_.find(key_);
    state_->next = known == numbers_.next_.end() ? 1 : known->second;
    names_.folder = std::move(Folder);
    names_.keepEqual = KeepEqual;
    names_.next = [state = state_, make = std::move(Make)]() -> std::filesystem::path {
        try {
            std::string name;
            while ((name = make(state->next)).empty()) ++state->next;
            state->last = state->next++;
            return name;
        } catch (...) {
            state->error = std::current_exception();
            throw;
        }
    };
}

void TNameNumbers::Sequence::Taken()
{
    // While no name has been given, last is 0 and nothing is stored; after name 3 is taken, later
    // sequences of the key start at 4.
    if (state_->last > 0) numbers_.next_[key_] = state_->last + 1;
}

void TNameNumbers::Sequence::RethrowNaming() const
{
    if (state_->error) std::rethrow_exception(state_->error);
}
