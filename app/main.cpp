#include <memory>
#include <optional>

#include "app/application.h"
#include "app/commandline.h"
#include "app/tform1.h"

int main(int argc, char* argv[]) {
    if (const std::optional<int> status = CommandLine(argc, argv).EndsHere()) return *status;
    Application application(argc, argv);
    return application.Run([&] { return std::make_unique<TForm1>(application.Boxes()); });
}
