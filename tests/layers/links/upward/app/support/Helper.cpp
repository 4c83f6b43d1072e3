// Declared by hand, so no include shows the reach upward; only the link can.
int viewWidth();
int helperValue()
{
    return viewWidth();
}
