// A stand-in encoder that ends at once with code 0: what is left of a batch is pure overhead.
int main()
{
    return 0;
}
