#include "app/COrvandelApp.h"
#include "net/ConnectSweep.h"

int main(int argc, char** argv) {
  // Range scans hold thousands of connects at once; Qt and this program wait with poll(),
  // never select().
  orv::ConnectSweep::RaiseDescriptorLimit();
  orv::COrvandelApp app(argc, argv);
  if (!app.InitInstance()) return app.ExitInstance(1);
  const int exit_code = app.exec();
  return app.ExitInstance(exit_code);
}
