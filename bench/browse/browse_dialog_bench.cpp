// Opens the folder browse dialog on a folder of N subfolders (named as an export names its
// attachment folders) and prints how long it took until the dialog was shown with the folder
// as its root, opened. Usage: browse_dialog_bench [count ...]
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "windows/JAMDialogs.h"

namespace fs = std::filesystem;

namespace {

/// A folder below the temporary folder with `count` subfolders; removed by the caller.
fs::path MakeFolder(int count)
{
    const fs::path root = fs::temp_directory_path() / ("browse-bench-" + std::to_string(::getpid()));
    const fs::path big = root / "Export";
    fs::create_directories(big);
    for (int i = 0; i < count; ++i) {
        char name[80];
        std::snprintf(name, sizeof name, "2024-01-%02d %05d - Invoice %d-Attachments", i % 28 + 1, i, i);
        fs::create_directory(big / name);
    }
    return root;
}

/// Milliseconds from Execute until the dialog, with the folder opened, has been painted once.
double OpenOnce(const fs::path& root)
{
    TJamBrowseForFolder browse;
    browse.SetRootedAtFileSystemFolder((root / "Export").string());
    browse.SetPath((root / "Export").string());
    QElapsedTimer clock;
    double elapsed = 0;
    QTimer::singleShot(0, qApp, [&] {
        // Painted once, as the user first sees it.
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            dialog->grab();
            elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            dialog->close();
        }
    });
    clock.start();
    browse.Execute();
    return elapsed;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    for (int i = 1; i < (argc > 1 ? argc : 3); ++i) {
        const int count = argc > 1 ? std::atoi(argv[i]) : (i == 1 ? 2000 : 20000);
        const fs::path root = MakeFolder(count);
        double best = 1e18;
        for (int run = 0; run < 3; ++run) best = std::min(best, OpenOnce(root));
        std::printf("%6d subfolders: dialog open in %.0f ms (best of 3)\n", count, best);
        fs::remove_all(root);
    }
    return 0;
}
