#include <memory>
#include <optional>

#include <malloc.h>

#include "app/application.h"
#include "app/commandline.h"
#include "app/headlessrun.h"
#include "app/tform1.h"

int main(int argc, char* argv[]) {
    // A large evaluation's second thread records its rows in blocks that this
    // thread frees once it has written them; the allocator would hand every
    // such stretch of the other thread's memory back to the system at once,
    // each time stopping both CPUs to flush their address translations.
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
    const CommandLine commandLine(argc, argv);
    if (const std::optional<int> status = commandLine.EndsHere()) return *status;
    if (commandLine.Headless()) return HeadlessRun::Run(*commandLine.Headless());
    Application application(argc, argv);
    return application.Run([&] { return std::make_unique<TForm1>(application.Boxes()); });
}
