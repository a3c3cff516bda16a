/*
 * Sets up the allocator, then lets the command line end the program or choose a windowless run;
 * the application object is made only after both, so neither needs a display.
 */
#include <memory>
#include <optional>

#include "app/allocatorsettings.h"
#include "app/application.h"
#include "app/commandline.h"
#include "app/headlessrun.h"
#include "app/tform1.h"

int main(int argc, char* argv[]) {
    AllocatorSettings::Apply();
    const CommandLine commandLine(argc, argv);
    if (const std::optional<int> status = commandLine.EndsHere()) return *status;
    if (commandLine.Headless()) return HeadlessRun::Run(*commandLine.Headless());
    Application application(argc, argv);
    return application.Run([&] { return std::make_unique<TForm1>(application.Boxes()); });
}
