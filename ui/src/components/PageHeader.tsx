import { Box, Container, Divider, Stack, Text, Title } from '@mantine/core';
import { useSettings } from '../state/settings';

export interface PageHeaderProps {
  title: string;
  subtitle: string;
}

export function PageHeader({ title, subtitle }: PageHeaderProps) {
  const { showPageHeaders } = useSettings();
  if (!showPageHeaders) return null;
  return (
    <>
      <Box py="lg" px="md" data-testid="page-header">
        <Container size="sm">
          <Stack gap={4}>
            <Title order={2} ta="center">
              <Text
                component="span"
                inherit
                variant="gradient"
                gradient={{ from: 'pink', to: 'yellow', deg: 90 }}
              >
                {title}
              </Text>
            </Title>
            <Text size="md" c="dimmed" ta="center">
              {subtitle}
            </Text>
          </Stack>
        </Container>
      </Box>
      <Divider />
    </>
  );
}
