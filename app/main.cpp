#include "CZQVsetupApp.h"

int main(int argc, char** argv)
{
    zqv::CZQVsetupApp app(argc > 0 ? argv[0] : nullptr);
    return app.InitInstance();
}
