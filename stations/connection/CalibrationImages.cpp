/*
 * Reads each calibration in two steps: a fixed-size head that tells the total length, then the
 * remaining bytes, which are parsed together with the head. IMU images stay in shared tables
 * beside their size, checksum and parsed flag, while a camera block is kept just as its parsed
 * record.
 */
#include "stations/connection/CalibrationImages.h"

#include <cstddef>

#include "app/connection/StationTables.h"

namespace {
constexpr int kImuHeadBytes = 16;

DeviceHandle* cameraHandle(int index) {
    return index >= 0 && index < CameraCount() ? g_cameraHandles[index] : nullptr;
}
}  // namespace

int ReadImuCalibrationImage(int index, bool& sizeZero) {
    sizeZero = false;
    if (index < 0 || index >= ImuCount() || !g_imuOps.getNvram) return 0;
    DeviceHandle* handle = g_imuHandles[index];
    uint8_t* image = g_imuCalImages[index];
    int r = g_imuOps.getNvram(handle, 0, kImuHeadBytes, image);
    if (r != DEV_OK) return r;
    const int size = calfileGetFileSize(image, kImuHeadBytes);
    // Stored before the size is judged, so the table also shows a size of 0 or one too large for
    // the buffer.
    g_calImageSizes[index] = size;
    if (size <= 0) {
        sizeZero = true;
        return r;
    }
    // An image larger than its buffer cannot be one the devices store.
    if (size > kCalImageBytes) return 0;
    // An image of 100 bytes is read as 16 and then 84 from offset 16; one of exactly 16 is already
    // complete.
    if (size > kImuHeadBytes) {
        r = g_imuOps.getNvram(handle, kImuHeadBytes, size - kImuHeadBytes, image + kImuHeadBytes);
        if (r != DEV_OK) return r;
    }
    // Cleared first, so a failed parse cannot leave the flag of an earlier good image standing.
    g_imuCalParsed[index] = false;
    r = calfileParseImuCal(image, static_cast<size_t>(size), &g_imuCalRecords[index], 0);
    if (r != DEV_OK) return r;
    g_imuCalParsed[index] = true;
    // The parser leaves the image as read, so this is the sum of the bytes the IMU holds.
    g_calibrationChecksum[index] = calfileByteSum(image, size - 1);
    return r;
}

int ReadCameraCalibrationBlock(int index) {
    if (!cameraHandle(index) || !g_cameraOps.getNvram) return 0;
    DeviceHandle* handle = cameraHandle(index);
    uint8_t block[kCalImageBytes] = {};
    int r = g_cameraOps.getNvram(handle, 0, CAMERA_BLOCK_HEADER_SIZE, block);
    if (r != DEV_OK) return r;
    const int length = calfileCameraBlockLength(block, CAMERA_BLOCK_HEADER_SIZE);
    if (length <= 0 || length > kCalImageBytes) return 0;
    if (length > CAMERA_BLOCK_HEADER_SIZE) {
        r = g_cameraOps.getNvram(handle, CAMERA_BLOCK_HEADER_SIZE, length - CAMERA_BLOCK_HEADER_SIZE,
                                 block + CAMERA_BLOCK_HEADER_SIZE);
        if (r != DEV_OK) return r;
    }
    return calfileParseCameraBlock(block, static_cast<size_t>(length), &g_cameraCalRecords[index]);
}

int ReadAllCalibrationImages() {
    // With no devices at all the answer is DEV_OK.
    int r = DEV_OK;
    for (int i = 0; i < ImuCount(); ++i) {
        bool sizeZero = false;
        r = ReadImuCalibrationImage(i, sizeZero);
        // An empty IMU image stops the run while r is still DEV_OK, so success alone does not
        // prove that the cameras were read.
        if (r != DEV_OK || sizeZero) return r;
    }
    for (int j = 0; j < CameraCount(); ++j) {
        r = ReadCameraCalibrationBlock(j);
        if (r != DEV_OK) return r;
    }
    return r;
}
