// The annotation kinds sit below the engine that uses them, and may not call it.
int viewWidth();
int kindValue()
{
    return viewWidth();
}
