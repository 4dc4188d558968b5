// Placeholder so the plugins library is never empty.
