// Answers a constant, the symbol that annotations/Kind.cpp reaches up for.
int viewWidth()
{
    return 2;
}
