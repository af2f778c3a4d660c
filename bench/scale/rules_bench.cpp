// Times saving and loading the rules in the registry: N rules written by
// TAutoOptions::SaveToRegistry and read back by LoadFromRegistry, in a registry folder of its
// own. Prints one line per size: "rules <N> <save s> <load s>" (wall seconds), for bench/scale/run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "jobs/Options.h"
#include "platform/runtime/Registry.h"

namespace {

void AddRules(TAutoOptions& rules, int count)
{
    rules.Active = true;
    for (int i = 1; i <= count; ++i) {
        TJobOptions& rule = rules.Jobs().NewJob();
        rule.Sender = "*@sender" + std::to_string(i) + ".example";
        rule.Subject = "*invoice*";
        rule.SaveAttachments().Active = true;
        rule.SaveAttachments().DestPath = "/home/user/Saved/Rule " + std::to_string(i);
        rule.SaveAttachments().Mask = "[SE]\\[FE]";
    }
}

template <class F>
double Seconds(F f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const auto root = std::filesystem::temp_directory_path() / ("rules-bench-" + std::to_string(::getpid()));
    for (int i = 1; i < argc; ++i) {
        const int count = std::atoi(argv[i]);
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        std::filesystem::permissions(root, std::filesystem::perms::owner_all);
        TAutoOptions rules;
        AddRules(rules, count);
        TRegistry saving(root);
        const double save = Seconds([&] { rules.SaveToRegistry(saving, RegKeyAuto); });
        TAutoOptions loaded;
        TRegistry loading(root);
        const double load = Seconds([&] { loaded.LoadFromRegistry(loading, RegKeyAuto); });
        if (loaded.Jobs().Count() != count) {
            std::fprintf(stderr, "rules_bench: %d rules saved, %d loaded\n", count, loaded.Jobs().Count());
            return 1;
        }
        std::printf("rules %d %.3f %.3f\n", count, save, load);
        std::fflush(stdout);
    }
    std::filesystem::remove_all(root);
    return 0;
}
