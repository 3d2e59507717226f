// Quorvel: highlights a word inside the cells of a phrase grid.
#include "U_Quorvel.h"
#include "commandline.h"
#include "vcl/application.h"

int main(int argc, char *argv[])
{
    quorvel::CommandLine line;
    if (const int exitCode = quorvel::handleCommandLine(argc, argv, line); exitCode >= 0)
        return exitCode;
    // Qt takes its own options out of argv.
    const std::string file = line.file ? argv[line.file] : "";
    const bool fileGiven = line.file != 0;
    vcl::TApplication application(argc, argv);
    vcl::Application->Initialize();
    vcl::Application->SetIcon(":/quorvel.svg");
    vcl::Application->CreateForm(Form1);
    if (fileGiven)
        Form1->AfterActivation([file](vcl::TObject *) { Form1->LoadFile(vcl::fileNameFromArgument(file)); });
    return vcl::Application->Run();
}
