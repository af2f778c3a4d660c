#pragma once
// Names for files that must not replace anything: "Base.Ext", then "Base - 2.Ext", "Base - 3.Ext"
// and so on, each taken only while free (AtomicFile::CommitUnderFreeName). The number to try
// first is remembered per folder and name for the run, so that the thousandth attachment named
// "invoice.pdf" does not try the 999 names before it again; a name that another process took
// meanwhile is still found by trying.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/runtime/AtomicFile.h"

class TNameNumbers {
public:
    /// The name with number N (1: without a number); "" passes N over. It may raise (a path
    /// too long).
    using Candidate = std::function<std::string(int N)>;

    /// The names of `Key` (a folder and a name) from the first number not known to be taken.
    /// Raised errors of `Make` are kept by the sequence for RethrowNaming.
    class Sequence {
    public:
        Sequence(TNameNumbers& Numbers, std::string Key, Candidate Make, std::string Folder, bool KeepEqual);
        const FreeName& Names() const { return names_; }
        /// Notes that the last name given was taken: later sequences of the key start after it.
        void Taken();
        /// Raises again what making a name raised, when it did.
        void RethrowNaming() const;

    private:
        struct State {
            int next = 1;
            int last = 0;
            std::exception_ptr error;
        };
        TNameNumbers& numbers_;
        std::string key_;
        std::shared_ptr<State> state_;
        FreeName names_;
    };

    void Clear() { next_.clear(); }

private:
    std::unordered_map<std::string, int> next_;  // key: the first number not known to be taken
};
