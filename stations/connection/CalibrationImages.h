#pragma once
// Reading the calibration data that the devices keep in their non-volatile memory: each IMU's
// calibration image (kept raw, with its size and checksum, and parsed into its record) and each
// camera's calibration block (parsed into its record). Over the operation tables of the last
// search (app/connection/StationTables.h).

// Reads and parses IMU index's image into its entry. 1 when it was read and parsed; 0 or
// another answer of the failed step otherwise. An image of size 0 (no image, or one of an
// unknown kind) answers 1 with entry's size 0 and nothing parsed: sizeZero tells it.
int ReadImuCalibrationImage(int index, bool& sizeZero);

// Reads and parses camera index's block into its record. 1 when read and parsed; a block whose
// header gives no length, or one longer than the buffer, answers 0.
int ReadCameraCalibrationBlock(int index);

// Every IMU in order, then every camera. The first failure, or an IMU image of size 0, stops the
// reading: the devices after it keep their older records. The result of the last step.
int ReadAllCalibrationImages();
