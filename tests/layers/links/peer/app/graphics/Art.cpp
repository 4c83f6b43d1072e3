// Supplies the constant that theme/Look.cpp links to from a neighbouring folder.
int artSize()
{
    return 3;
}
