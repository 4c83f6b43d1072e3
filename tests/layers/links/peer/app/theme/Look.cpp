// Passes on artSize() through a hand-written declaration, leaving a link-time dependency.
int artSize();
int lookSize()
{
    return artSize();
}
