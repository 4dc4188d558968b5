// Placeholder so the mixer library is never empty.
