#include "shell/Application.h"

int main(int argc, char** argv)
{
    return zelvadoMain(argc, argv);
}
