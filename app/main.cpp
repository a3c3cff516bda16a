#include <memory>

#include "app/application.h"
#include "app/tform1.h"

int main(int argc, char* argv[]) {
    Application application(argc, argv);
    return application.Run([&] { return std::make_unique<TForm1>(application.Boxes()); });
}
