// Quorvel: highlights a word inside the cells of a phrase grid.
#include "U_Quorvel.h"
#include "vcl/application.h"

int main(int argc, char *argv[])
{
    vcl::TApplication application(argc, argv);
    vcl::Application->Initialize();
    vcl::Application->SetIcon(":/quorvel.svg");
    vcl::Application->CreateForm(Form1);
    return vcl::Application->Run();
}
