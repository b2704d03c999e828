'use strict';
// Mail stand-in: password-reset mails are written to files in the world folder, readable by
// the owner only, because they carry reset links.
const fs = require('fs');
const path = require('path');

function fileMailAdapter(dir) {
  return {
    async sendMail({ to, subject, text }) {
      fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
      const safe = String(to).replace(/[^A-Za-z0-9@._-]/g, '_').slice(0, 100);
      const file = path.join(dir, `${Date.now()}-${safe}.txt`);
      fs.writeFileSync(file, `To: ${to}\nSubject: ${subject}\n\n${text}\n`, { mode: 0o600 });
    },
  };
}

module.exports = { fileMailAdapter };
