// Adds 1 to helperValue() from the support folder, giving 2.
int helperValue();
int kindValue()
{
    return helperValue() + 1;
}
