'use strict';
// Uploaded files: players upload their pictures only, PNG or JPEG of at most MAX_PICTURE_BYTES.
// The operator's tools (master key) store question pictures as they are.

const MAX_PICTURE_BYTES = 2 * 1024 * 1024;
const TOO_LARGE = 'The picture is larger than 2 MB. Please choose a smaller picture.';
const NOT_A_PICTURE = 'The file is not a picture. Please choose a PNG or JPEG picture.';

// Told by content, not by name: PNG's signature, or the JPEG start-of-image marker.
function isPicture(bytes) {
  if (bytes.length >= 4 && bytes[0] === 0x89 && bytes[1] === 0x50 && bytes[2] === 0x4e && bytes[3] === 0x47) return true;
  return bytes.length >= 3 && bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff;
}

function register(ctx) {
  const { Parse } = ctx;
  Parse.Cloud.beforeSave(Parse.File, async (request) => {
    if (request.master) return;
    const refuse = (message) => new Parse.Error(Parse.Error.FILE_SAVE_ERROR, message);
    // A streamed upload is not looked into before it is stored: players send pictures whole.
    if (request.stream) throw refuse(NOT_A_PICTURE);
    if (typeof request.fileSize === 'number' && request.fileSize > MAX_PICTURE_BYTES) throw refuse(TOO_LARGE);
    const bytes = Buffer.from(await request.file.getData(), 'base64');
    if (bytes.length > MAX_PICTURE_BYTES) throw refuse(TOO_LARGE);
    if (!isPicture(bytes)) throw refuse(NOT_A_PICTURE);
  });
}

module.exports = { register, isPicture, MAX_PICTURE_BYTES, TOO_LARGE, NOT_A_PICTURE };
