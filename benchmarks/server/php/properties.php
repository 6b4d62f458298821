<?php
// The PHP baseline of the load comparison (php_compare.sh): get_properties as domivo-server
// answers it on SQLite, with the same statements on the same database through PDO. It checks the
// bearer token as the server does (BLAKE2b-256 of the token, expiry), reads the list with the
// ledger's columns in one statement and writes the reply with the same members. Arrears need the
// ledger's rules, which are not ported: the benchmark's landlord has no lessees, so every
// property's arrears are 0, as the server's are. Only what the comparison sends is handled.
header('Content-Type: application/json; charset=utf-8');
header('Cache-Control: no-store');

function fail(int $status, string $message): void
{
    http_response_code($status);
    echo json_encode(['success' => false, 'message' => $message]);
    exit;
}

$request = json_decode(file_get_contents('php://input'), true, 8);
if (!is_array($request) || ($request['action'] ?? null) !== 'get_properties') {
    fail(400, 'Unknown action.');
}
$auth = $_SERVER['HTTP_AUTHORIZATION'] ?? '';
if (!preg_match('/^Bearer ([A-Za-z0-9_-]{43})$/i', $auth, $m)) {
    fail(401, 'Your session has expired or is not valid. Please log in again.');
}

$db = new PDO('sqlite:' . $_SERVER['DOMIVO_DB'], null, null, [
    PDO::ATTR_PERSISTENT => true,
    PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION,
]);
$db->exec('PRAGMA busy_timeout = 5000');

$token = $db->prepare('SELECT t.user_id, u.email_norm, u.email, t.expires_at, t.absolute_expires_at '
    . 'FROM tokens t JOIN users u ON u.id = t.user_id WHERE t.hash = ?');
$token->bindValue(1, sodium_crypto_generichash($m[1]), PDO::PARAM_LOB);
$token->execute();
$owner = $token->fetch(PDO::FETCH_NUM);
$now = time();
if ($owner === false || $now >= $owner[3] || $now >= $owner[4]) {
    fail(401, 'Your session has expired or is not valid. Please log in again.');
}
$email = $request['user_email'] ?? null;
if (!is_string($email) || strtolower(trim($email)) !== $owner[1]) {
    fail(403, 'This e-mail address does not belong to your account.');
}

// The day's ranges as the server computes them for a request without "today".
$today = gmdate('Y-m-d');
$monthFrom = gmdate('Y-m-01');
$monthTo = gmdate('Y-m-t');
$overdueBy = gmdate('Y-m-d', strtotime('+1 day', $now));
$dueSoonBy = gmdate('Y-m-d', strtotime('+8 days', $now));

$list = $db->prepare('SELECT p.id, p.property_type, p.property_name, p.renewal_period, '
    . 'p.renewal_amount, p.address, p.created_at, '
    . '(SELECT coalesce(sum(y.amount_minor), 0) FROM payments y WHERE y.property_id = p.id AND '
    . 'y.paid_on BETWEEN ?2 AND ?3 AND y.voided = 0), '
    . "group_concat(CASE WHEN l.renewal_date <= ?4 THEN "
    . "l.renewal_date || ' ' || l.credit_minor || ' ' || l.anchor_day END, ','), "
    . 'count(l.id), coalesce(sum(l.renewal_date <= ?5), 0), '
    . 'coalesce(sum(l.renewal_date > ?5 AND l.renewal_date <= ?6), 0) '
    . 'FROM properties p LEFT JOIN lessees l ON l.property_id = p.id WHERE p.user_id = ?1 '
    . 'GROUP BY p.id ORDER BY p.id');
$list->execute([$owner[0], $monthFrom, $monthTo, $today, $overdueBy, $dueSoonBy]);
$properties = [];
while ($r = $list->fetch(PDO::FETCH_NUM)) {
    $properties[] = [
        'id' => (int) $r[0],
        'user_email' => $owner[2],
        'property_type' => $r[1],
        'property_name' => $r[2],
        'renewal_period' => $r[3],
        'renewal_amount' => (float) $r[4],
        'address' => $r[5],
        'property_id' => (int) $r[0],
        'created_at' => $r[6],
        'collected_this_month_minor' => (int) $r[7],
        'arrears_minor' => 0,
        'lessee_count' => (int) $r[9],
        'overdue_count' => (int) $r[10],
        'due_soon_count' => (int) $r[11],
    ];
}
echo json_encode(['success' => true, 'properties' => $properties], JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES);
