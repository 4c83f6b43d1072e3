// Adds helperValue() 1 and kindValue() 2 from other folders, giving 3.
int helperValue();
int kindValue();
int viewWidth()
{
    return helperValue() + kindValue();
}
