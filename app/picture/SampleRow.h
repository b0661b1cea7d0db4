#pragma once

// The picture row a sample value of the waveform lands on: RowOf's mapping, 80 rows a
// unit and 0 on row 200, truncated rather than rounded.

int SampleRow(float v);

// The rows of count samples at once, each exactly what SampleRow gives, without a branch
// on the sample's sign: on a noisy channel that sign is a coin toss, and a mispredicted
// branch per sample costs more than the rest of the work.
void SampleRows(const float* samples, int count, int* rows);
