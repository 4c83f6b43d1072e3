// Ends the chain of calls with a constant, needing no other symbol.
int helperValue()
{
    return 1;
}
