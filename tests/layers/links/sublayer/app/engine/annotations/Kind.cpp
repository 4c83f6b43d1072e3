// A subfolder that is a layer of its own sits below its parent folder, not inside it.
int viewWidth();
int kindValue()
{
    return viewWidth();
}
